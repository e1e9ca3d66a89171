#include "velreader/frame/ReadingSettings.h"

#include "shared/platform/IniFile.h"

namespace {

const QString kSection = QStringLiteral("velReader");
const QString kFontSize = QStringLiteral("FontSize");
const QString kScheme = QStringLiteral("ColorScheme");
const QString kLineSpacing = QStringLiteral("LineSpacing");
const QString kFontFamily = QStringLiteral("FontFamily");

}  // namespace

ReadingStyle ReadingSettings::load(const QString& settingsPath) {
    const velmora::platform::IniFile settings(settingsPath);
    ReadingStyle style;
    style.fontSize = settings.intValue(kSection, kFontSize, ReadingStyle::kDefaultFontSize);
    style.scheme = static_cast<ReadingStyle::Scheme>(settings.intValue(kSection, kScheme, 0));
    style.lineSpacing =
        settings.intValue(kSection, kLineSpacing, ReadingStyle::kDefaultLineSpacing);
    style.fontFamily = settings.value(kSection, kFontFamily);
    return style.bounded();
}

bool ReadingSettings::store(const QString& settingsPath, const ReadingStyle& style) {
    velmora::platform::IniFile settings(settingsPath);
    settings.setValue(kSection, kFontSize, style.fontSize);
    settings.setValue(kSection, kScheme, static_cast<int>(style.scheme));
    settings.setValue(kSection, kLineSpacing, style.lineSpacing);
    // The default face leaves no key, so the file stays as it was.
    if (style.fontFamily.isEmpty()) {
        settings.remove(kSection, kFontFamily);
    } else {
        settings.setValue(kSection, kFontFamily, style.fontFamily);
    }
    return settings.save().ok;
}
