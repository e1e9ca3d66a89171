#include "velreader/view/ByteCharMap.h"

#include <string.h>  // memrchr

#include <algorithm>

#include "shared/platform/Gb18030.h"
#include "velreader/text/DisplayText.h"

void ByteCharMap::setRange(QByteArrayView text, TextPieces pieces) {
    m_text = text;
    m_pieces = std::move(pieces);
    m_nFirstPiece = 0;
    m_pieceChars.clear();
}

void ByteCharMap::startLayout(int firstPiece) {
    m_nFirstPiece = firstPiece;
    m_pieceChars.clear();
}

qint32 ByteCharMap::shownFirstByte() const {
    return hasRange() ? m_pieces.start(m_nFirstPiece) : m_pieces.end();
}

qint32 ByteCharMap::shownEndByte() const {
    return hasRange() ? m_pieces.end(lastPiece()) : m_pieces.end();
}

int ByteCharMap::laidOutPieceOf(qint32 byte) const {
    return std::clamp(m_pieces.pieceAt(byte), m_nFirstPiece, std::max(lastPiece(), m_nFirstPiece));
}

int ByteCharMap::charOfByte(qint32 byte) const {
    if (m_pieceChars.empty()) {
        return 0;
    }
    const int piece = laidOutPieceOf(byte);
    const qint32 start = m_pieces.start(piece);
    byte = std::clamp(byte, start, m_pieces.end(piece));
    return charOfPiece(piece) + static_cast<int>(displayLength(m_text.sliced(start, byte - start)));
}

qint32 ByteCharMap::byteOfChar(int position) const {
    if (m_pieceChars.empty()) {
        return m_pieces.first();
    }
    const auto after = std::upper_bound(m_pieceChars.begin(), m_pieceChars.end(), position);
    const int k = std::max(static_cast<int>(after - m_pieceChars.begin()) - 1, 0);
    const int piece = m_nFirstPiece + k;
    const int wanted = position - m_pieceChars[static_cast<size_t>(k)];
    const qint32 start = m_pieces.start(piece);
    // The first byte whose shown prefix reaches the character.
    qint32 low = start;
    qint32 high = m_pieces.end(piece);
    while (low < high) {
        const qint32 middle = low + (high - low) / 2;
        if (displayLength(m_text.sliced(start, middle - start)) < wanted) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    // A lead byte cut from its character shows as one character too, so the
    // search may stop inside a character: go on to the next boundary,
    // walking from the last line break (never part of a longer character).
    qint32 boundary = start;
    if (const void* lineEnd = memrchr(m_text.data() + start, '\n', size_t(low - start))) {
        boundary = static_cast<qint32>(static_cast<const char*>(lineEnd) - m_text.data()) + 1;
    }
    while (boundary < low) {
        boundary +=
            velmora::platform::gb18030CharLength(m_text.data(), m_pieces.end(piece), boundary);
    }
    return boundary;
}
