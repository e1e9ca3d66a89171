// The chapter scan of a book's GB18030 text: the chapters it finds must tile
// the text in order, their titles must decode, and they must be those the
// plain line-by-line scan finds.
#include <QByteArray>

#include <algorithm>
#include <cstring>

#include "fuzz/support/FuzzApplication.h"
#include "velreader/text/ChapterScanner.h"

namespace reference {

// The scan as it was first written, one candidate line at a time: what the
// faster scan must still find.
namespace {

constexpr unsigned char kCr = 0x0D;
constexpr unsigned char kLf = 0x0A;
// A candidate line is at most this long; a longer line is cut.
constexpr qsizetype kLineBytes = 80;
// The chapter word must lie within this many bytes of the title's start.
constexpr qsizetype kKeywordBytes = 12;
// The opening chapter is named after this many bytes of the text.
constexpr qsizetype kOpeningTitleBytes = 20;

bool isBlank(unsigned char b) {
    return b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\v' || b == '\f';
}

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
        if (k + 1 < size) {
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
    while (k < size && isBlank(begin[k])) {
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

}  // namespace

ChapterTable scanChapters(QByteArrayView view) {
    const auto* text = reinterpret_cast<const unsigned char*>(view.data());
    const qsizetype size = view.size();
    const auto textLen = static_cast<qint32>(size);
    std::vector<ChapterRec> chapters;

    qint32 number = 1;         // number of the next chapter
    qint32 previousStart = 0;  // start of the last chapter found
    LineBreaks breaks(text, size);
    for (qsizetype i = breaks.next(0); i < size; i = breaks.next(i + 1)) {
        // The candidate runs to the next line break (included) or is cut at
        // 80 bytes, and never past the end of the text.
        const qsizetype lineEnd = breaks.next(i + 1);
        const qsizetype n = std::min({lineEnd - i, kLineBytes, size - 1 - i});
        const QByteArrayView candidate = trimmedCString(text + i + 1, n);
        const bool startsWithDi = candidate.startsWith(QByteArrayView(kDi, 2));

        if (number == 1 && !startsWithDi) {
            // Text comes before any title: it becomes the opening chapter.
            const QByteArrayView title = trimmedCString(text, std::min(kOpeningTitleBytes, size));
            chapters.push_back({1, 0, 0, textLen, title.toByteArray()});
            number = 2;
        } else if (startsWithDi &&
                   hasChapterWord(reinterpret_cast<const unsigned char*>(candidate.data()),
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
            i += n;
        }
    }
    return ChapterTable(std::move(chapters));
}

}  // namespace reference

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A QByteArray keeps the NUL after the text that the book's text has too.
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    const auto length = static_cast<qint32>(text.size());
    const std::vector<ChapterRec>& chapters = table.chapters();
    qint32 previousStart = -1;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const ChapterRec& c = chapters[i];
        FUZZ_CHECK(c.nIndex == qint32(i) + 1);
        FUZZ_CHECK(c.nStart > previousStart && c.nStart <= length);
        FUZZ_CHECK(c.nPrevStart == (i == 0 ? 0 : chapters[i - 1].nStart));
        FUZZ_CHECK(c.nEnd == (i + 1 < chapters.size() ? chapters[i + 1].nStart : length));
        FUZZ_CHECK(c.title.size() <= 80);
        previousStart = c.nStart;
    }
    const ChapterTable expected = reference::scanChapters(text);
    FUZZ_CHECK(expected.count() == table.count());
    for (size_t i = 0; i < chapters.size(); ++i) {
        const ChapterRec& e = expected.chapters()[i];
        FUZZ_CHECK(e.nIndex == chapters[i].nIndex && e.nStart == chapters[i].nStart &&
                   e.nPrevStart == chapters[i].nPrevStart && e.nEnd == chapters[i].nEnd &&
                   e.title == chapters[i].title);
    }
    const QStringList titles = ChapterRec::titleTexts(chapters);
    FUZZ_CHECK(titles.size() == qsizetype(chapters.size()));
    for (size_t i = 0; i < std::min<size_t>(chapters.size(), 4); ++i) {
        FUZZ_CHECK(chapters[i].titleText() == titles[qsizetype(i)]);
    }
    return 0;
}
