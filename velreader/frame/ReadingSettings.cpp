#include "velreader/frame/ReadingSettings.h"

#include "shared/platform/IniFile.h"

namespace {

const QString kSection = QStringLiteral("velReader");
const QString kFontSize = QStringLiteral("FontSize");
const QString kScheme = QStringLiteral("ColorScheme");
const QString kLineSpacing = QStringLiteral("LineSpacing");

}  // namespace

ReadingStyle ReadingSettings::load(const QString& settingsPath) {
    const velmora::platform::IniFile settings(settingsPath);
    ReadingStyle style;
    style.fontSize = settings.intValue(kSection, kFontSize, ReadingStyle::kDefaultFontSize);
    style.scheme = static_cast<ReadingStyle::Scheme>(settings.intValue(kSection, kScheme, 0));
    style.lineSpacing =
        settings.intValue(kSection, kLineSpacing, ReadingStyle::kDefaultLineSpacing);
    return style.bounded();
}

bool ReadingSettings::store(const QString& settingsPath, const ReadingStyle& style) {
    velmora::platform::IniFile settings(settingsPath);
    settings.setValue(kSection, kFontSize, style.fontSize);
    settings.setValue(kSection, kScheme, static_cast<int>(style.scheme));
    settings.setValue(kSection, kLineSpacing, style.lineSpacing);
    return settings.save().ok;
}
