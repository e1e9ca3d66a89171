#pragma once

#include <QByteArray>

#include <QtGlobal>
#include "velreader/text/BookText.h"

// A search for a text through a range of the book's GB18030 bytes, run a
// step at a time so that a large book never holds up the window. It starts at
// a given byte, runs to the end of the range and goes on from the range's
// start up to where it began, so every place is looked at once.
//
// A match starts on a character boundary and covers whole characters; single
// byte letters match without regard to case, every other character exactly.
// Holds no widget.
class BookSearch final {
public:
    enum class State { Running, Found, NotFound };

    BookSearch() = default;
    // `pattern` is the text's GB18030 bytes; `text` is shared, not copied.
    BookSearch(BookText text, QByteArray pattern, qint32 first, qint32 end, qint32 from);

    // Looks through about `bytes` more bytes.
    State step(qsizetype bytes);

    State state() const { return m_state; }
    // The first byte and the length of the match once found.
    qint32 found() const { return m_found; }
    qsizetype foundLength() const { return m_pattern.size(); }
    // The share of the range looked through, in per cent.
    int percent() const;

private:
    bool startsCharacter(qint32 at);
    bool matchesAt(qint32 at) const;

    BookText m_text;
    QByteArray m_pattern;
    qint32 m_first = 0;
    qint32 m_end = 0;
    qint32 m_from = 0;
    // The two legs: [from, end), then [first, from) with room for a match
    // that starts before `from`.
    int m_leg = 0;
    qint32 m_pos = 0;
    qint64 m_scanned = 0;
    qint32 m_anchor = 0;  // a known character boundary at or before the bytes looked at
    State m_state = State::NotFound;
    qint32 m_found = -1;
};
