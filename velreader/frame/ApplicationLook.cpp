#include "velreader/frame/ApplicationLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <optional>

#include "shared/controls/SkinPalette.h"
#include "shared/platform/IniFile.h"
#include "velreader/rack/ReaderSection.h"

namespace {

const QString kKey = QStringLiteral("ApplicationLook");

// A light scheme around one accent colour, as the classic office looks had.
QPalette tinted(const QColor& window, const QColor& accent) {
    QPalette palette(window);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Button, window);
    return palette;
}

QPalette dark() {
    QPalette palette(QColor(0x3c, 0x3f, 0x44));
    palette.setColor(QPalette::Window, QColor(0x35, 0x37, 0x3b));
    palette.setColor(QPalette::WindowText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Base, QColor(0x25, 0x26, 0x29));
    palette.setColor(QPalette::Text, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::ButtonText, QColor(0xee, 0xee, 0xee));
    palette.setColor(QPalette::Highlight, QColor(0x5b, 0x8d, 0xd6));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// The palette the desktop gave the program, and the one a look set last.
struct Palettes {
    QPalette desktop;
    std::optional<QPalette> look;
};

Palettes& palettes() {
    static Palettes kept;
    return kept;
}

// The desktop's palette: the program's, unless it is the one a look set.
const QPalette& desktopPalette() {
    Palettes& kept = palettes();
    const QPalette now = QGuiApplication::palette();
    if (!kept.look || now != *kept.look) {
        kept.desktop = now;
    }
    return kept.desktop;
}

// The look's own palette, or the desktop's where the look's would not fit
// in: the light looks on a dark desktop.
QPalette paletteFor(int id) {
    using velmora::controls::SkinPalette;
    const QPalette& desktop = desktopPalette();
    const bool desktopDark = SkinPalette::isDark(desktop);
    switch (id) {
        case ApplicationLook::kWindowsXP:
            return desktop;
        case ApplicationLook::kOffice2007Black:
            return dark();
        default:
            break;
    }
    if (desktopDark) {
        return desktop;
    }
    switch (id) {
        case ApplicationLook::kWindows2000:
            return tinted(QColor(0xd4, 0xd0, 0xc8), QColor(0x0a, 0x24, 0x6a));
        case ApplicationLook::kOffice2007Silver:
            return tinted(QColor(0xe6, 0xe9, 0xed), QColor(0x6d, 0x7a, 0x8c));
        case ApplicationLook::kOffice2007Aqua:
            return tinted(QColor(0xdc, 0xef, 0xf2), QColor(0x2a, 0x9d, 0xb0));
        case ApplicationLook::kOfficeXP:
        case ApplicationLook::kOffice2003:
        case ApplicationLook::kVS2005:
        case ApplicationLook::kVS2008:
        case ApplicationLook::kWindows7:
            return tinted(QColor(0xee, 0xf0, 0xf4), QColor(0x31, 0x6a, 0xc5));
        default:  // Office 2007 blue
            return tinted(QColor(0xdb, 0xe7, 0xf5), QColor(0x3d, 0x7b, 0xc8));
    }
}

}  // namespace

int ApplicationLook::stored(const QString& settingsPath) {
    return velmora::platform::IniFile(settingsPath).intValue(kReaderSection, kKey, kDefault);
}

bool ApplicationLook::change(const QString& settingsPath, int id) {
    apply(id);
    velmora::platform::IniFile settings(settingsPath);
    settings.setValue(kReaderSection, kKey, id);
    return settings.save().ok;
}

QString ApplicationLook::styleName(int id) {
    switch (id) {
        case kWindows2000:
            return QStringLiteral("Windows");
        case kWindowsXP:
            return QString();  // the platform's default style
        default:
            return QStringLiteral("Fusion");
    }
}

void ApplicationLook::apply(int id) {
    const QPalette look = paletteFor(id);  // before a style changes the palette
    const QString name = styleName(id);
    QStyle* style = name.isEmpty() ? nullptr : QStyleFactory::create(name);
    if (style) {
        QApplication::setStyle(style);
    }
    QApplication::setPalette(look);
    palettes().look = QGuiApplication::palette();
    // The lists and panes take the skin that goes with the palette.
    velmora::controls::SkinPalette::choose(velmora::controls::SkinChoice::Automatic);
}
