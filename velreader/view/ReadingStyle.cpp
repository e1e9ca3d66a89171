#include "velreader/view/ReadingStyle.h"

#include <QtGlobal>

ReadingStyle::Colours ReadingStyle::colours() const {
    switch (scheme) {
        case Scheme::Sepia:
            return {QColor(244, 236, 216), QColor(91, 70, 54), QColor(59, 42, 26)};
        case Scheme::Night:
            return {QColor(30, 32, 36), QColor(168, 178, 189), QColor(224, 196, 140)};
        case Scheme::Classic:
            break;
    }
    return {QColor(239, 250, 254), QColor(0, 128, 192), QColor(Qt::black)};
}

ReadingStyle ReadingStyle::bounded() const {
    ReadingStyle style = *this;
    style.fontSize = qBound(kMinFontSize, fontSize, kMaxFontSize);
    style.lineSpacing = qBound(kMinLineSpacing, lineSpacing, kMaxLineSpacing);
    const int number = static_cast<int>(scheme);
    if (number < 0 || number > static_cast<int>(Scheme::Night)) {
        style.scheme = Scheme::Classic;
    }
    return style;
}
