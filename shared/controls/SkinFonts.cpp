#include "shared/controls/SkinFonts.h"

#include <QApplication>
#include <QFontInfo>
#include <QStringList>

namespace velmora::controls {

namespace {

QFont makeFont(const QStringList& families, QFont::StyleHint hint, int pixelSize) {
    QFont font;
    font.setFamilies(families);
    font.setStyleHint(hint);
    font.setPixelSize(pixelSize);
    return font;
}

}  // namespace

void preferSimplifiedChineseFallback(QApplication& app) {
    QFont font = app.font();
    // The desktop often names a generic family ("Sans Serif") that only
    // fontconfig resolves; in a family list the first installed family wins,
    // so the list starts with the face the desktop's font resolves to.
    QStringList families{QFontInfo(font).family()};
    // Without a Chinese locale, fontconfig picks the first face of a CJK
    // collection for Chinese characters, which is the Japanese one.
    for (const QString& family :
         {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
          QStringLiteral("WenQuanYi Micro Hei")}) {
        if (!families.contains(family)) {
            families.append(family);
        }
    }
    font.setFamilies(families);
    QApplication::setFont(font);
}

QFont cjkSerifFont(int pixelSize) {
    return makeFont({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                     QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC"),
                     QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("serif")},
                    QFont::Serif, pixelSize);
}

QFont cjkSansFont(int pixelSize) {
    return makeFont({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                     QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei"),
                     QStringLiteral("sans-serif")},
                    QFont::SansSerif, pixelSize);
}

}  // namespace velmora::controls
