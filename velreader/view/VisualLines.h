#pragma once

#include <QtGlobal>

#include <vector>

class QTextDocument;

// The laid-out lines of a document, top to bottom over all paragraphs, with
// the vertical position of each. Lines, not paragraphs, are what the reading
// position counts: a long paragraph wraps into several.
class VisualLines final {
public:
    // Lays out the whole document (at its current width) if needed.
    explicit VisualLines(const QTextDocument& document);

    int count() const { return static_cast<int>(m_tops.size()); }
    // The line shown at document height `y`: the first line whose bottom lies
    // below `y`; the last line when `y` is below the text.
    int lineAt(qreal y) const;
    // The last line that ends at or above height `y`, or -1 when none does.
    int lastLineEndingBy(qreal y) const;
    // The top of line `line` (clamped to the existing lines).
    qreal topOf(int line) const;
    // The document position of line `line`'s first character (clamped to
    // the existing lines; 0 without lines).
    int startOf(int line) const;
    // The line that holds the character at `position`.
    int lineOfPosition(int position) const;

private:
    std::vector<qreal> m_tops;
    std::vector<qreal> m_bottoms;
    std::vector<int> m_starts;  // document position of each line's first character
};

// The document height down to which only whole lines show in the band from
// `top` to `bottom`: the top of a line cut by `bottom`, or `bottom` itself
// when no line is cut there (or the cut line also starts above `top`, taller
// than the band). Finds the one line at the bottom, not every line.
qreal wholeLinesEnd(const QTextDocument& document, qreal top, qreal bottom);
