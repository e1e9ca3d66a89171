#include "velreader/frame/ApplicationLook.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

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
    const QString name = styleName(id);
    QStyle* style = name.isEmpty() ? nullptr : QStyleFactory::create(name);
    if (style) {
        QApplication::setStyle(style);
    }
    switch (id) {
        case kWindows2000:
            QApplication::setPalette(tinted(QColor(0xd4, 0xd0, 0xc8), QColor(0x0a, 0x24, 0x6a)));
            break;
        case kWindowsXP:
            QApplication::setPalette(QApplication::style()->standardPalette());
            break;
        case kOffice2007Black:
            QApplication::setPalette(dark());
            break;
        case kOffice2007Silver:
            QApplication::setPalette(tinted(QColor(0xe6, 0xe9, 0xed), QColor(0x6d, 0x7a, 0x8c)));
            break;
        case kOffice2007Aqua:
            QApplication::setPalette(tinted(QColor(0xdc, 0xef, 0xf2), QColor(0x2a, 0x9d, 0xb0)));
            break;
        case kOfficeXP:
        case kOffice2003:
        case kVS2005:
        case kVS2008:
        case kWindows7:
            QApplication::setPalette(tinted(QColor(0xee, 0xf0, 0xf4), QColor(0x31, 0x6a, 0xc5)));
            break;
        default:  // Office 2007 blue
            QApplication::setPalette(tinted(QColor(0xdb, 0xe7, 0xf5), QColor(0x3d, 0x7b, 0xc8)));
            break;
    }
}
