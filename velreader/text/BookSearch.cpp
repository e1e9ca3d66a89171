/*
 * Finds the pattern with a fast byte search whose hits are only candidates. step() runs a
 * case-folding search over the next stretch, and startsCharacter() and matchesAt() then reject a
 * hit that begins inside a character or differs in a multi-byte one. Position, leg and anchor stay
 * in the object, so repeated step() calls carry on from there until the state leaves Running.
 */
#include "velreader/text/BookSearch.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <utility>

#include "shared/platform/Gb18030.h"

namespace {

unsigned char folded(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b >= 'A' && b <= 'Z' ? b + ('a' - 'A') : b;
}

// The searcher needs characters that compare equal to hash alike, so this must fold exactly as
// FoldedEqual does.
struct FoldedHash {
    size_t operator()(char c) const { return folded(c); }
};

struct FoldedEqual {
    bool operator()(char a, char b) const { return folded(a) == folded(b); }
};

}  // namespace

// Each clamp builds on the one before: an end before the start gives an empty range, which, like
// an empty pattern, is NotFound at once.
BookSearch::BookSearch(BookText text, QByteArray pattern, qint32 first, qint32 end, qint32 from)
    : m_text(std::move(text)),
      m_pattern(std::move(pattern)),
      m_first(std::clamp<qint32>(first, 0, static_cast<qint32>(m_text.length()))),
      m_end(std::clamp<qint32>(end, m_first, static_cast<qint32>(m_text.length()))),
      m_from(std::clamp(from, m_first, m_end)),
      m_pos(m_from),
      m_anchor(m_first),
      m_state(m_pattern.isEmpty() || m_first == m_end ? State::NotFound : State::Running) {}

int BookSearch::percent() const {
    const qint64 range = m_end - m_first;
    return range > 0 ? static_cast<int>(std::min<qint64>(100, 100 * m_scanned / range)) : 100;
}

BookSearch::State BookSearch::step(qsizetype bytes) {
    const char* data = m_text.bytes().constData();
    const auto length = static_cast<qint32>(m_pattern.size());
    const std::boyer_moore_horspool_searcher searcher(m_pattern.cbegin(), m_pattern.cend(),
                                                      FoldedHash(), FoldedEqual());
    while (m_state == State::Running && bytes > 0) {
        // The second leg may find a match that starts just before `from`.
        const qint32 legEnd = m_leg == 0 ? m_end : std::min(m_from + length - 1, m_end);
        // Where a match may start, as opposed to how far it may reach: with from 100 and a 4-byte
        // pattern, the second leg's last start is 99 and its bytes run to 102.
        const qint32 startsBefore = m_leg == 0 ? m_end : m_from;
        const auto stepEnd =
            static_cast<qint32>(std::min<qint64>(qint64(m_pos) + bytes, startsBefore));
        // Matches that start in [m_pos, stepEnd).
        const qint32 scanEnd = std::min(stepEnd + length - 1, legEnd);
        const char* hit = std::search(data + m_pos, data + scanEnd, searcher);
        if (hit != data + scanEnd && hit < data + stepEnd) {
            const auto at = static_cast<qint32>(hit - data);
            bytes -= at + 1 - m_pos;
            m_scanned += at + 1 - m_pos;
            // Moves on by one byte, not by the pattern's length, since a real match may overlap a
            // rejected hit.
            m_pos = at + 1;
            if (startsCharacter(at) && matchesAt(at)) {
                m_found = at;
                m_state = State::Found;
            }
            continue;
        }
        bytes -= stepEnd - m_pos;
        m_scanned += stepEnd - m_pos;
        m_pos = stepEnd;
        if (m_pos >= startsBefore) {
            if (m_leg == 1 || m_from == m_first) {
                m_state = State::NotFound;
            } else {
                m_leg = 1;
                m_pos = m_first;
                m_anchor = m_first;
            }
        }
    }
    return m_state;
}

// A later byte of a long character can equal a letter, so a hit proves no boundary. Walks whole
// characters up to `at` and keeps the last boundary reached in m_anchor, which spares the next
// candidate the same walk.
bool BookSearch::startsCharacter(qint32 at) {
    const char* data = m_text.bytes().constData();
    qint32 k = m_anchor <= at ? std::max(m_anchor, m_first) : m_first;
    // A line break is never part of a longer character: walk from the last one.
    if (const void* lineEnd = memrchr(data + k, '\n', static_cast<size_t>(at - k))) {
        k = static_cast<qint32>(static_cast<const char*>(lineEnd) - data) + 1;
    }
    while (k < at) {
        const int step = velmora::platform::gb18030CharLength(data, m_end, k);
        if (k + step > at) {
            break;
        }
        k += step;
    }
    m_anchor = k;
    return k == at;
}

// The searcher folds every byte, even inside long characters: 0x81 0x41 would pass for 0x81 0x61.
// Comparing lengths and exact bytes rules that out.
bool BookSearch::matchesAt(qint32 at) const {
    const char* data = m_text.bytes().constData();
    const char* pattern = m_pattern.constData();
    const qsizetype length = m_pattern.size();
    for (qsizetype i = 0; i < length;) {
        const int size = velmora::platform::gb18030CharLength(pattern, length, i);
        if (velmora::platform::gb18030CharLength(data, m_end, at + i) != size) {
            return false;
        }
        // Only single-byte characters were compared without regard to case.
        if (size > 1 && std::memcmp(data + at + i, pattern + i, size_t(size)) != 0) {
            return false;
        }
        i += size;
    }
    return true;
}
