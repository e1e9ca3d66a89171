#include "velreader/text/ChapterScanner.h"
#include "velreader/text/BlankBytes.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
// A candidate line is at most this long; a longer line is cut.
constexpr qsizetype kLineBytes = 80;
// The chapter word must lie within this many bytes of the title's start.
constexpr qsizetype kKeywordBytes = 12;
// GBK codes of 第 and of the words that mark a chapter title.
constexpr unsigned char kDi[2] = {0xB5, 0xDA};
constexpr quint16 kChapterWords[] = {
    0xBCAF,  // 集
    0xD5C2,  // 章
    0xBDDA,  // 节
    0xBBD8,  // 回
    0xC6AA,  // 篇
    0xBEED,  // 卷
    0xBBB0,  // 话
};

// Whether a byte leads the GBK code of a chapter word.
bool leadsChapterWord(unsigned char lead) {
    switch (lead) {
        case 0xBB:
        case 0xBC:
        case 0xBD:
        case 0xBE:
        case 0xC6:
        case 0xD5:
            return true;
        default:
            return false;
    }
}

// Whether the first `size` bytes hold a chapter word, walking them character
// by character so that the second byte of one character and the first of the
// next are never read as a pair.
bool hasChapterWord(const unsigned char* s, qsizetype size) {
    for (qsizetype k = 0; k < size;) {
        const unsigned char lead = s[k];
        if (lead < 0x81 || lead == 0xFF) {
            ++k;
            continue;
        }
        if (k + 1 < size && leadsChapterWord(lead)) {
            const quint16 pair = static_cast<quint16>((lead << 8) | s[k + 1]);
            if (std::find(std::begin(kChapterWords), std::end(kChapterWords), pair) !=
                std::end(kChapterWords)) {
                return true;
            }
        }
        k += 2;
    }
    return false;
}

// Bytes [begin, begin + size) taken as a C string: up to the first NUL, with
// leading blanks removed.
QByteArrayView trimmedCString(const unsigned char* begin, qsizetype size) {
    if (const void* nul = std::memchr(begin, 0, static_cast<size_t>(size))) {
        size = static_cast<const unsigned char*>(nul) - begin;
    }
    qsizetype k = 0;
    while (k < size && isBlankByte(begin[k])) {
        ++k;
    }
    return {reinterpret_cast<const char*>(begin + k), size - k};
}

// Finds the line breaks that start candidate lines: every CR, and every LF
// that does not follow a CR. Successive queries never go backwards, so each
// byte is searched at most once for each of the two bytes.
class LineBreaks {
public:
    LineBreaks(const unsigned char* text, qsizetype size) : m_text(text), m_size(size) {}

    // The first break at or after `from`, or the text size when none is left.
    qsizetype next(qsizetype from) {
        if (m_nextCr < from) {
            m_nextCr = find(from, kCr);
        }
        if (m_nextLf < from) {
            m_nextLf = find(from, kLf);
        }
        while (m_nextLf < m_size && m_nextLf > 0 && m_text[m_nextLf - 1] == kCr) {
            m_nextLf = find(m_nextLf + 1, kLf);
        }
        return std::min(m_nextCr, m_nextLf);
    }

private:
    qsizetype find(qsizetype from, unsigned char byte) const {
        if (from >= m_size) {
            return m_size;
        }
        const void* hit = std::memchr(m_text + from, byte, static_cast<size_t>(m_size - from));
        return hit ? static_cast<const unsigned char*>(hit) - m_text : m_size;
    }

    const unsigned char* m_text;
    qsizetype m_size;
    qsizetype m_nextCr = -1;
    qsizetype m_nextLf = -1;
};

// Finds, in text order, the candidate lines that start with 第: only they can
// be titles once the opening chapter is settled. Searching for the 第 itself
// and looking back to its line break keeps a text of many short or empty
// lines as cheap as any other; every byte is looked at a bounded number of
// times.
class DiLines {
public:
    struct Candidate {
        qsizetype lineBreak;  // the break the candidate follows; the text size when none
        qsizetype n;          // the candidate's length (see ScanChapters)
        qsizetype di;         // where its 第 is
    };

    DiLines(const unsigned char* text, qsizetype size)
        : m_text(text), m_size(size), m_breaks(text, size) {}

    // The first candidate starting with 第 whose break is at or after `from`.
    // Successive queries never go backwards.
    Candidate next(qsizetype from) {
        while (m_search + 1 < m_size) {
            const void* hit = std::memchr(m_text + m_search, kDi[0], size_t(m_size - m_search));
            if (!hit) {
                break;
            }
            const qsizetype p = static_cast<const unsigned char*>(hit) - m_text;
            m_search = p + 1;
            if (p + 1 < m_size && m_text[p + 1] == kDi[1]) {
                if (const Candidate found = candidateAt(p, from); found.lineBreak < m_size) {
                    return found;
                }
            }
            // Whatever this byte starts, no later 第 of its line is at the
            // line's start: go on from the next line break.
            m_search = std::max(m_search, m_breaks.next(p + 1));
        }
        return {m_size, 0, m_size};
    }

private:
    // The candidate that starts with the 第 at `p` and follows a break at or
    // after `from`; none (the text size) when blanks do not lead back from
    // it to such a break, or the candidate is cut before it ends.
    Candidate candidateAt(qsizetype p, qsizetype from) const {
        qsizetype q = p - 1;
        while (q >= 0 && isBlankByte(m_text[q]) && m_text[q] != kCr && m_text[q] != kLf) {
            --q;
        }
        qsizetype lineBreak = -1;
        if (q >= 0 && m_text[q] == kCr) {
            lineBreak = q;
        } else if (q >= 0 && m_text[q] == kLf) {
            // An LF after a CR is part of that break.
            lineBreak = q > 0 && m_text[q - 1] == kCr ? q - 1 : q;
        }
        if (lineBreak < from) {
            return {m_size, 0, m_size};
        }
        const qsizetype n = candidateLength(lineBreak, p);
        if (p + 2 > lineBreak + 1 + n) {
            return {m_size, 0, m_size};
        }
        return {lineBreak, n, p};
    }

    // To the next line break (included), at most 80 bytes, never past the
    // text's end: only the first 80 bytes after the break are looked at, and
    // none before `blanksEnd` (up to there, only blanks follow the break).
    qsizetype candidateLength(qsizetype lineBreak, qsizetype blanksEnd) const {
        const qsizetype last = std::min(m_size, lineBreak + 1 + kLineBytes);
        qsizetype j = std::max(lineBreak + 1, blanksEnd);
        while (j < last && m_text[j] != kCr && (m_text[j] != kLf || m_text[j - 1] == kCr)) {
            ++j;
        }
        const qsizetype lineEnd = j < last ? j : m_size;
        return std::min({lineEnd - lineBreak, kLineBytes, m_size - 1 - lineBreak});
    }

    const unsigned char* m_text;
    qsizetype m_size;
    qsizetype m_search = 0;
    LineBreaks m_breaks;
};

}  // namespace

// Candidate lines follow a line break: every CR, and every LF that does not
// follow a CR. A candidate runs to the next line break (included) or is cut
// at 80 bytes, never past the end of the text, and is read as a C string with
// its leading blanks removed. The first candidate that does not start with 第
// makes the text before the first title an opening chapter; after that only
// candidates starting with 第 matter, and those with a chapter word are
// titles. The line right below a title is body text.
ChapterTable ChapterScanner::ScanChapters(QByteArrayView view) {
    const auto* text = reinterpret_cast<const unsigned char*>(view.data());
    const qsizetype size = view.size();
    const auto textLen = static_cast<qint32>(size);
    std::vector<ChapterRec> chapters;

    qint32 number = 1;         // number of the next chapter
    qint32 previousStart = 0;  // start of the last chapter found
    qsizetype from = 0;        // the next candidate follows the first break at or after this
    LineBreaks breaks(text, size);
    DiLines diLines(text, size);
    DiLines::Candidate di = diLines.next(from);
    for (;;) {
        if (number == 1) {
            const qsizetype first = breaks.next(from);
            if (first >= size) {
                break;
            }
            if (first < di.lineBreak) {
                // Text comes before any title: it becomes the opening chapter.
                const QByteArrayView title =
                    trimmedCString(text, std::min(kOpeningTitleBytes, size));
                chapters.push_back({1, 0, 0, textLen, title.toByteArray()});
                number = 2;
                from = first + 1;
                continue;
            }
        }
        if (di.lineBreak >= size) {
            break;
        }
        const qsizetype i = di.lineBreak;
        const QByteArrayView candidate = trimmedCString(text + di.di, i + 1 + di.n - di.di);
        if (hasChapterWord(reinterpret_cast<const unsigned char*>(candidate.data()),
                           std::min(candidate.size(), kKeywordBytes))) {
            const auto start = static_cast<qint32>(i + 1);
            if (!chapters.empty()) {
                chapters.back().nEnd = start;
            }
            chapters.push_back({number, start, previousStart, textLen, candidate.toByteArray()});
            previousStart = start;
            ++number;
            // Resume after the break that ends the title line: a title right
            // below another is body text.
            from = i + di.n + 1;
        } else {
            from = i + 1;
        }
        di = diLines.next(from);
    }
    if (chapters.empty() && size > 0) {
        // No line break starts a chapter (a book of one long line, say): the
        // whole text is the opening chapter, so the book is shown.
        chapters.push_back(
            {1, 0, 0, textLen,
             trimmedCString(text, std::min(kOpeningTitleBytes, size)).toByteArray()});
    }
    return ChapterTable(std::move(chapters));
}
