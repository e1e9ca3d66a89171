#include "shared/controls/SkinFonts.h"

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
