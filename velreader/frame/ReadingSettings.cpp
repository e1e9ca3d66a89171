/*
 * Moves a ReadingStyle to and from the reader's section of an ini file, one key for each setting.
 * load() starts from the default for a number that is not there and passes the result through
 * bounded() before anyone sees it. store() sets the same keys again and hands the outcome of the
 * save to its caller.
 */
#include "velreader/frame/ReadingSettings.h"

#include "shared/platform/IniFile.h"
#include "velreader/rack/ReaderSection.h"

namespace {

const QString kFontSize = QStringLiteral("FontSize");
const QString kScheme = QStringLiteral("ColorScheme");
const QString kLineSpacing = QStringLiteral("LineSpacing");
const QString kFontFamily = QStringLiteral("FontFamily");
const QString kSideMargin = QStringLiteral("SideMargin");
const QString kScrollSpeed = QStringLiteral("ScrollSpeed");

}  // namespace

ReadingStyle ReadingSettings::load(const QString& settingsPath) {
    const velmora::platform::IniFile settings(settingsPath);
    ReadingStyle style;
    style.fontSize = settings.intValue(kReaderSection, kFontSize, ReadingStyle::kDefaultFontSize);
    // The cast accepts whatever number the file holds; the style goes through bounded() before it
    // is returned.
    style.scheme = static_cast<ReadingStyle::Scheme>(settings.intValue(kReaderSection, kScheme, 0));
    style.lineSpacing =
        settings.intValue(kReaderSection, kLineSpacing, ReadingStyle::kDefaultLineSpacing);
    style.fontFamily = settings.value(kReaderSection, kFontFamily);
    style.sideMargin =
        settings.intValue(kReaderSection, kSideMargin, ReadingStyle::kDefaultSideMargin);
    style.scrollSpeed =
        settings.intValue(kReaderSection, kScrollSpeed, ReadingStyle::kDefaultScrollSpeed);
    return style.bounded();
}

velmora::platform::WriteResult ReadingSettings::store(const QString& settingsPath,
                                                      const ReadingStyle& style) {
    velmora::platform::IniFile settings(settingsPath);
    settings.setValue(kReaderSection, kFontSize, style.fontSize);
    // The scheme is saved as its number, so reordering the enumerators would change what existing
    // files mean.
    settings.setValue(kReaderSection, kScheme, static_cast<int>(style.scheme));
    settings.setValue(kReaderSection, kLineSpacing, style.lineSpacing);
    settings.setValue(kReaderSection, kSideMargin, style.sideMargin);
    settings.setValue(kReaderSection, kScrollSpeed, style.scrollSpeed);
    // The default face leaves no key, so the file stays as it was.
    if (style.fontFamily.isEmpty()) {
        // Skipping the key would not be enough: a family saved earlier would come back at the next
        // load.
        settings.remove(kReaderSection, kFontFamily);
    } else {
        settings.setValue(kReaderSection, kFontFamily, style.fontFamily);
    }
    return settings.save();
}
