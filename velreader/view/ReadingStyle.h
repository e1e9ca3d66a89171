#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// How the reading view shows text: the character size, the colours, the
// space between lines and beside the text, and how fast it scrolls by itself.
// The default is the view's classic look with a margin.
struct ReadingStyle {
    enum class Scheme { Classic = 0, Sepia = 1, Night = 2 };

    // The character height is the square of the size, in twips (17 gives 289
    // twips, 14.45 points).
    static constexpr int kDefaultFontSize = 17;
    static constexpr int kMinFontSize = 12;
    static constexpr int kMaxFontSize = 36;
    // Line height in per cent of the font's own; 100 leaves lines as laid out.
    static constexpr int kDefaultLineSpacing = 100;
    static constexpr int kMinLineSpacing = 100;
    static constexpr int kMaxLineSpacing = 250;
    // Space left and right of the text, in widths of a Chinese character.
    static constexpr int kDefaultSideMargin = 2;
    static constexpr int kMinSideMargin = 0;
    static constexpr int kMaxSideMargin = 6;
    // Automatic scrolling in pixels per second (the classic one pixel each
    // 100 ms by default).
    static constexpr int kDefaultScrollSpeed = 10;
    static constexpr int kMinScrollSpeed = 2;
    static constexpr int kMaxScrollSpeed = 60;

    struct Colours {
        QColor background;
        QColor text;
        QColor title;
        QColor spoken;  // behind the sentence read aloud
    };

    int fontSize = kDefaultFontSize;
    Scheme scheme = Scheme::Classic;
    int lineSpacing = kDefaultLineSpacing;
    // The body's font family; empty for the classic serif face (with the CJK
    // families a Linux desktop usually has in its place).
    QString fontFamily;
    int sideMargin = kDefaultSideMargin;
    int scrollSpeed = kDefaultScrollSpeed;

    bool operator==(const ReadingStyle&) const = default;

    Colours colours() const;
    // The same style with every value brought into its range (stored values
    // may come from an older or hand-edited file).
    ReadingStyle bounded() const;
    bool isDefaultSpacing() const { return lineSpacing == kDefaultLineSpacing; }
    // The body's font at the style's size: bold, the chosen family first.
    QFont bodyFont() const;
    // The side margin in pixels of the body's font.
    qreal sideMarginPixels() const;
    // Whether `other` lays text out the same (it may scroll at another speed).
    bool laysOutAs(const ReadingStyle& other) const;
};
