/*
 * Flattens a laid-out document into three parallel arrays holding each line's top, bottom and
 * first character, which the lookups then search by bisection. That needs the values to ascend, as
 * they do for paragraphs stacked in one column. The arrays are a snapshot, so a new layout needs a
 * new object. wholeLinesEnd() uses none of them and asks the document's layout directly.
 */
#include "velreader/view/VisualLines.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>

#include <algorithm>

VisualLines::VisualLines(const QTextDocument& document) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    // Asking for the last block's rectangle finishes a layout still in progress.
    layout->blockBoundingRect(document.lastBlock());
    m_tops.reserve(static_cast<size_t>(document.blockCount()));
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* lines = block.layout();
        if (!lines || !block.isVisible()) {
            continue;
        }
        // Line coordinates are relative to their block's layout, and text starts relative to the
        // block, so both need the block's own offset added.
        const qreal blockTop = lines->position().y();
        for (int k = 0; k < lines->lineCount(); ++k) {
            const QTextLine line = lines->lineAt(k);
            m_tops.push_back(blockTop + line.y());
            m_bottoms.push_back(blockTop + line.y() + line.height());
            m_starts.push_back(block.position() + line.textStart());
        }
    }
}

int VisualLines::lineAt(qreal y) const {
    const auto it = std::upper_bound(m_bottoms.begin(), m_bottoms.end(), y);
    if (it == m_bottoms.end()) {
        return std::max(count() - 1, 0);
    }
    return static_cast<int>(it - m_bottoms.begin());
}

int VisualLines::lastLineEndingBy(qreal y) const {
    const auto it = std::upper_bound(m_bottoms.begin(), m_bottoms.end(), y);
    return static_cast<int>(it - m_bottoms.begin()) - 1;
}

qreal VisualLines::topOf(int line) const {
    if (m_tops.empty()) {
        return 0;
    }
    return m_tops[static_cast<size_t>(std::clamp(line, 0, count() - 1))];
}

int VisualLines::lineOfPosition(int position) const {
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), position);
    return std::max(static_cast<int>(it - m_starts.begin()) - 1, 0);
}

int VisualLines::startOf(int line) const {
    if (m_starts.empty()) {
        return 0;
    }
    return m_starts[static_cast<size_t>(std::clamp(line, 0, count() - 1))];
}

qreal wholeLinesEnd(const QTextDocument& document, qreal top, qreal bottom) {
    QAbstractTextDocumentLayout* layout = document.documentLayout();
    const qreal left = document.rootFrame()->frameFormat().leftMargin() + 1;
    // Probes half a pixel above the bottom edge, so that a line starting exactly there is not
    // taken for the one being cut.
    const int position = layout->hitTest(QPointF(left, bottom - 0.5), Qt::FuzzyHit);
    const QTextBlock block = document.findBlock(position);
    const QTextLayout* lines = block.isValid() ? block.layout() : nullptr;
    if (!lines || lines->lineCount() == 0) {
        return bottom;
    }
    const QTextLine line = lines->lineForTextPosition(position - block.position());
    if (!line.isValid()) {
        return bottom;
    }
    const qreal lineTop = lines->position().y() + line.y();
    const bool cut = lineTop < bottom && lineTop + line.height() > bottom;
    // A line from 90 to 110 with the bottom at 100 gives 90. If the band's top is 90 or more, the
    // bottom is kept, since ending at the line's top would leave the band empty.
    return cut && lineTop > top ? lineTop : bottom;
}
