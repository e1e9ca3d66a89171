/*
 * Works out where a cell's text sits and which parts of it answer as buttons. cellTextBox places
 * the whole text in the cell, then captionAreas cuts that text at the separators and measures each
 * piece from the box's left edge. Both calls therefore need the same text and the same font
 * metrics.
 */
#include "shared/controls/ButtonCellLayout.h"

namespace velmora::controls {

namespace {

// Margins of the text inside a cell.
constexpr int kTextLeftMargin = 6;
constexpr int kTextRightMargin = 2;

}  // namespace

CellTextBox cellTextBox(const QRect& rcCell, const QString& text, Qt::Alignment format,
                        const QFontMetrics& fm) {
    CellTextBox box;
    box.rcText = rcCell.adjusted(kTextLeftMargin, 0, -kTextRightMargin, 0);
    const int width = fm.horizontalAdvance(text);
    const int height = fm.height();
    int left = box.rcText.left();
    // Text wider than its room gets a negative offset: 120 pixels in a room of 92 start 14 pixels
    // left of rcText.
    if (format & Qt::AlignHCenter) {
        left += (box.rcText.width() - width) / 2;
    } else if (format & Qt::AlignRight) {
        left = box.rcText.left() + box.rcText.width() - width;
    }
    const int top = rcCell.top() + (rcCell.height() - height) / 2;
    box.rcBox = QRect(left, top, width, height);
    return box;
}

QList<CaptionArea> captionAreas(const CellTextBox& box, const QString& text,
                                const QFontMetrics& fm) {
    QList<CaptionArea> areas;
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'|', start);
        if (end < 0) {
            end = text.size();
        }
        qsizetype first = start;
        while (first < end && text.at(first).isSpace()) {
            ++first;
        }
        qsizetype last = end;
        while (last > first && text.at(last - 1).isSpace()) {
            --last;
        }
        if (last > first) {
            // The measured prefix includes earlier captions, separators and spaces, because the
            // text is drawn as one string.
            const int x0 = box.rcBox.left() + fm.horizontalAdvance(text.left(first));
            const int x1 = box.rcBox.left() + fm.horizontalAdvance(text.left(last));
            const QRect rc =
                QRect(x0, box.rcBox.top(), x1 - x0, box.rcBox.height()).intersected(box.rcText);
            if (!rc.isEmpty()) {
                areas.append({text.mid(first, last - first), rc});
            }
        }
        // Steps past the separator; after the last piece this exceeds text.size() and ends the
        // loop.
        start = end + 1;
    }
    return areas;
}

}  // namespace velmora::controls
