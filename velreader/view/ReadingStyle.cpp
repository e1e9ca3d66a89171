/*
 * Derives what the view draws with from the plain values of a style: palette, font and margin. The
 * margin is measured in the body font, so it changes with the font's size and family as well as
 * with its own setting.
 */
#include "velreader/view/ReadingStyle.h"

#include <QFontMetricsF>
#include <QtGlobal>

ReadingStyle::Colours ReadingStyle::colours() const {
    switch (scheme) {
        case Scheme::Sepia:
            return {QColor(244, 236, 216), QColor(91, 70, 54), QColor(59, 42, 26),
                    QColor(236, 206, 140)};
        case Scheme::Night:
            return {QColor(30, 32, 36), QColor(168, 178, 189), QColor(224, 196, 140),
                    QColor(70, 76, 44)};
        case Scheme::Classic:
            break;
    }
    // Reached by Classic and also by a scheme number outside the enum, so a style that has not
    // been through bounded() still gets colours.
    return {QColor(239, 250, 254), QColor(0, 128, 192), QColor(Qt::black), QColor(255, 236, 150)};
}

ReadingStyle ReadingStyle::bounded() const {
    ReadingStyle style = *this;
    style.fontSize = qBound(kMinFontSize, fontSize, kMaxFontSize);
    style.lineSpacing = qBound(kMinLineSpacing, lineSpacing, kMaxLineSpacing);
    style.sideMargin = qBound(kMinSideMargin, sideMargin, kMaxSideMargin);
    style.scrollSpeed = qBound(kMinScrollSpeed, scrollSpeed, kMaxScrollSpeed);
    // Compared as a number, since an enum read from a stored integer may match no enumerator. The
    // check relies on Night staying the last one.
    const int number = static_cast<int>(scheme);
    if (number < 0 || number > static_cast<int>(Scheme::Night)) {
        style.scheme = Scheme::Classic;
    }
    return style;
}

QFont ReadingStyle::bodyFont() const {
    QStringList families = {QStringLiteral("SimSun"),
                            QStringLiteral("Noto Serif CJK SC"),
                            QStringLiteral("Source Han Serif SC"),
                            QStringLiteral("AR PL UMing CN"),
                            QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("serif")};
    if (!fontFamily.isEmpty()) {
        // The classic faces stay behind it for characters it lacks.
        families.prepend(fontFamily);
    }
    QFont font;
    // Dividing by 20.0 keeps the fraction: size 17 gives 289 / 20.0 = 14.45 points, where integer
    // division would give 14.
    font.setFamilies(families);
    // Character heights are squares of the size, in twips (1/20 point).
    font.setPointSizeF(fontSize * fontSize / 20.0);
    font.setBold(true);
    return font;
}

qreal ReadingStyle::sideMarginPixels() const {
    return sideMargin * QFontMetricsF(bodyFont()).horizontalAdvance(QChar(0x4E2D));  // 中
}

bool ReadingStyle::laysOutAs(const ReadingStyle& other) const {
    ReadingStyle same = other;
    // With the speeds made equal, the defaulted comparison covers all other fields, so a field
    // added later counts as a layout change unless it is evened out here too. A different colour
    // scheme counts as one already.
    same.scrollSpeed = scrollSpeed;
    return same == *this;
}
