#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

// A range of the book's GB18030 bytes cut into pieces that can be laid out
// one at a time: a range up to `wholeBytes` stays one piece; a longer one is
// cut into pieces of about `pieceBytes`, each ending just after a line break
// (never between the CR and LF of one), so every piece starts a paragraph and
// lays out the same whichever pieces are shown with it. A paragraph with no
// line break within four pieces' worth (a book of one long line) is cut into
// pieces of about `pieceBytes` at character boundaries, which the view shows
// as lines of their own (see endsInsideParagraph).
class TextPieces final {
public:
    static constexpr qsizetype kWholeBytes = 256 * 1024;
    static constexpr qsizetype kPieceBytes = 32 * 1024;

    TextPieces() = default;
    // Cuts [first, end) of `text`; `boundary`, when inside the range, starts a
    // piece of its own (a chapter's title starts its piece).
    TextPieces(QByteArrayView text, qint32 first, qint32 end, qint32 boundary,
               qsizetype wholeBytes = kWholeBytes, qsizetype pieceBytes = kPieceBytes);

    int count() const { return static_cast<int>(m_starts.size()); }
    bool isWhole() const { return count() <= 1; }
    qint32 first() const { return m_starts.empty() ? m_end : m_starts.front(); }
    qint32 end() const { return m_end; }
    qint32 start(int piece) const { return m_starts[static_cast<size_t>(piece)]; }
    qint32 end(int piece) const {
        return piece + 1 < count() ? m_starts[static_cast<size_t>(piece) + 1] : m_end;
    }
    // The piece that holds byte `offset` (the first or the last piece when the
    // offset lies outside the range).
    int pieceAt(qint32 offset) const;
    // Whether piece `piece` was cut from a paragraph that goes on in the next
    // one: it ends neither in a line break nor at the end of the range.
    bool endsInsideParagraph(QByteArrayView text, int piece) const;

private:
    std::vector<qint32> m_starts;
    qint32 m_end = 0;
};
