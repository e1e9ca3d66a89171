#include "velreader/text/TextPieces.h"

#include <algorithm>
#include <cstring>

#include "shared/platform/Gb18030.h"

namespace {

// A paragraph may run this many pieces' worth of bytes before it is cut; one
// that runs on further (a book without line breaks) is cut into pieces of
// the usual size, so that no more is laid out at once than for other books.
constexpr qsizetype kLongestParagraph = 4;

// The first offset after the line break at or after `from` and before `limit`,
// or -1 when there is none. A CR LF counts as one break.
qsizetype afterBreak(QByteArrayView text, qsizetype from, qsizetype limit) {
    if (from >= limit) {
        return -1;
    }
    const char* data = text.data();
    const auto size = static_cast<size_t>(limit - from);
    const void* lf = std::memchr(data + from, '\n', size);
    const void* cr = std::memchr(data + from, '\r', size);
    const char* hit = static_cast<const char*>(lf);
    if (cr && (!hit || cr < lf)) {
        hit = static_cast<const char*>(cr);
    }
    if (!hit) {
        return -1;
    }
    qsizetype after = hit - data + 1;
    if (*hit == '\r' && after < text.size() && data[after] == '\n') {
        ++after;
    }
    return after;
}

// The first character boundary at or after `target`, walking from `from`.
qsizetype characterBoundary(QByteArrayView text, qsizetype from, qsizetype target) {
    qsizetype pos = from;
    while (pos < target) {
        pos += velmora::platform::gb18030CharLength(text.data(), text.size(), pos);
    }
    return pos;
}

}  // namespace

TextPieces::TextPieces(QByteArrayView text, qint32 first, qint32 end, qint32 boundary,
                       qsizetype wholeBytes, qsizetype pieceBytes)
    : m_end(end) {
    if (end <= first) {
        return;
    }
    m_starts.push_back(first);
    if (end - first <= wholeBytes) {
        return;
    }
    qsizetype start = first;
    while (start < end) {
        // A forced boundary ends the piece before it, however short.
        const qsizetype stop = boundary > start && boundary < end ? boundary : end;
        qsizetype cut = stop;
        if (stop - start > pieceBytes + pieceBytes / 2) {
            cut = afterBreak(text, start + pieceBytes,
                             std::min<qsizetype>(stop, start + kLongestParagraph * pieceBytes));
            if (cut < 0 || cut >= stop) {
                cut = std::min(stop, characterBoundary(text, start, start + pieceBytes));
            }
        }
        if (cut < end) {
            m_starts.push_back(static_cast<qint32>(cut));
        }
        start = cut;
    }
}

int TextPieces::pieceAt(qint32 offset) const {
    const auto it = std::upper_bound(m_starts.begin(), m_starts.end(), offset);
    return std::max(static_cast<int>(it - m_starts.begin()) - 1, 0);
}

bool TextPieces::endsInsideParagraph(QByteArrayView text, int piece) const {
    if (piece + 1 >= count()) {
        return false;
    }
    const char last = text[end(piece) - 1];
    return last != '\n' && last != '\r';
}
