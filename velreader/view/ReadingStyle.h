#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// How the reading view shows text: the character size, the colours and the
// space between lines. The default is the view's classic look.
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

    bool operator==(const ReadingStyle&) const = default;

    Colours colours() const;
    // The same style with every value brought into its range (stored values
    // may come from an older or hand-edited file).
    ReadingStyle bounded() const;
    bool isDefaultSpacing() const { return lineSpacing == kDefaultLineSpacing; }
    // The body's font at the style's size: bold, the chosen family first.
    QFont bodyFont() const;
};
