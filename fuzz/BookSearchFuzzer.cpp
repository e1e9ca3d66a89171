// The whole-book search, run in steps of any size: it must find exactly the
// match a plain scan finds first from its starting place (wrapping round),
// or report none when there is none.
#include <QByteArray>

#include <algorithm>
#include <cstring>
#include <optional>

#include "fuzz/support/FuzzApplication.h"
#include "shared/platform/Gb18030.h"
#include "velreader/text/BookSearch.h"

namespace {

using velmora::platform::gb18030CharLength;

// Folds ASCII capitals only, so 'Q' (0x51) becomes 'q' (0x71); other bytes come back unchanged.
unsigned char folded(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

// Whether whole characters of `pattern` match at character boundary `at`.
bool matchesAt(const QByteArray& text, qint32 end, qint32 at, const QByteArray& pattern) {
    // Keeps each index below within the range: a match may end at `end` but not cross it.
    if (at + pattern.size() > end) {
        return false;
    }
    for (qsizetype i = 0; i < pattern.size();) {
        const int size = gb18030CharLength(pattern.constData(), pattern.size(), i);
        if (gb18030CharLength(text.constData(), end, at + i) != size) {
            return false;
        }
        for (int k = 0; k < size; ++k) {
            const char a = text[at + i + k];
            const char b = pattern[i + k];
            // Case is ignored for single-byte characters only. The second byte of a longer
            // character can equal an ASCII letter, so folding it would make 0x81 0x41 and 0x81
            // 0x61, two different characters, compare equal.
            if (size == 1 ? folded(a) != folded(b) : a != b) {
                return false;
            }
        }
        i += size;
    }
    return true;
}

// Takes a little-endian word off the front of the input, moving the caller's pointer and size:
// 0x34 0x12 gives 0x1234. With fewer than two bytes left it returns 0 and consumes nothing, so a
// lone byte still reaches the pattern or the text.
quint16 take16(const std::uint8_t*& data, std::size_t& size) {
    quint16 value = 0;
    if (size >= 2) {
        value = quint16(data[0] | (data[1] << 8));
        data += 2;
        size -= 2;
    }
    return value;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Layout: pattern length, step, first, end, from (16 bits each), pattern, text.
    const quint16 patternLength = take16(data, size) % 24;
    const quint16 step = std::max<quint16>(1, take16(data, size));
    const quint16 firstWord = take16(data, size);
    const quint16 endWord = take16(data, size);
    const quint16 fromWord = take16(data, size);
    // Short input shortens the pattern, possibly to nothing, and leaves the text empty.
    const std::size_t n = std::min<std::size_t>(patternLength, size);
    const QByteArray pattern(reinterpret_cast<const char*>(data), qsizetype(n));
    const QByteArray text(reinterpret_cast<const char*>(data + n), qsizetype(size - n));
    const auto length = static_cast<qint32>(text.size());
    // The remainders keep 0 <= first <= from <= end <= length for any input. With length 10 and
    // words 25, 9 and 7, first is 25 % 11 = 3, end is 3 + 9 % 8 = 4 and from is 3 + 7 % 2 = 4.
    const qint32 first = length ? firstWord % (length + 1) : 0;
    const qint32 end = first + (length - first ? endWord % (length - first + 1) : 0);
    const qint32 from = first + (end - first ? fromWord % (end - first + 1) : 0);

    BookSearch search(BookText(text, TextEncoding::Gb18030), pattern, first, end, from);
    int steps = 0;
    while (search.state() == BookSearch::State::Running) {
        search.step(step);
        FUZZ_CHECK(search.percent() >= 0 && search.percent() <= 100);
        // Turns a search that stops making progress into a failure instead of an endless loop; a
        // text of 10 bytes allows 24 steps.
        FUZZ_CHECK(++steps <= 2 * length + 4);
    }

    // Every match, from the character boundaries of the range.
    std::optional<qint32> firstAfter;
    std::optional<qint32> firstAtAll;
    if (!pattern.isEmpty()) {
        // Boundaries are counted from `first`, not from `from`, which may fall inside a character.
        for (qint32 k = first; k < end; k += gb18030CharLength(text.constData(), end, k)) {
            if (matchesAt(text, end, k, pattern)) {
                if (!firstAtAll) {
                    firstAtAll = k;
                }
                if (k >= from && !firstAfter) {
                    firstAfter = k;
                }
            }
        }
    }
    // A match before `from` counts only when none follows: with matches at 2 and 9, starting from
    // 5 expects 9, and starting from 10 wraps to 2.
    const std::optional<qint32> expected = firstAfter ? firstAfter : firstAtAll;
    if (expected) {
        FUZZ_CHECK(search.state() == BookSearch::State::Found);
        FUZZ_CHECK(search.found() == *expected);
    } else {
        FUZZ_CHECK(search.state() == BookSearch::State::NotFound);
    }
    return 0;
}
