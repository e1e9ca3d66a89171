#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <vector>

#include "velreader/text/TextPieces.h"

// Between the book's bytes and the characters of the text laid out in the
// view: the shown range in pieces, the pieces laid out now and the first
// character of each of them.
class ByteCharMap final {
public:
    // A new range of `text` (which must outlive the map), nothing laid out.
    void setRange(QByteArrayView text, TextPieces pieces);
    void clear() { *this = ByteCharMap(); }

    const TextPieces& pieces() const { return m_pieces; }
    bool hasRange() const { return m_pieces.count() > 0; }

    // The pieces from `firstPiece` on are being laid out again; each added
    // one starts at character `firstChar` of the laid-out text.
    void startLayout(int firstPiece);
    void addPiece(int firstChar) { m_pieceChars.push_back(firstChar); }

    bool isLaidOut() const { return !m_pieceChars.empty(); }
    int firstPiece() const { return m_nFirstPiece; }
    int lastPiece() const { return m_nFirstPiece + laidOutCount() - 1; }
    int laidOutCount() const { return static_cast<int>(m_pieceChars.size()); }
    // The first character of laid-out piece `piece`.
    int charOfPiece(int piece) const { return m_pieceChars[size_t(piece - m_nFirstPiece)]; }
    // The laid-out pieces reach the end of the shown range.
    bool laidOutToEnd() const { return m_nFirstPiece + laidOutCount() >= m_pieces.count(); }

    // Bytes of the book the laid-out text covers.
    qint32 shownFirstByte() const;
    qint32 shownEndByte() const;

    // The character that shows byte `byte` (clamped to the laid-out pieces).
    int charOfByte(qint32 byte) const;
    // The first byte of the character at `position`, on a character boundary.
    qint32 byteOfChar(int position) const;

private:
    int laidOutPieceOf(qint32 byte) const;

    QByteArrayView m_text;
    TextPieces m_pieces;
    int m_nFirstPiece = 0;
    std::vector<int> m_pieceChars;  // first character of each laid-out piece
};
