/*
 * Tests a search that works in steps over GB18030 bytes. The helper steps a search over the whole
 * text until it leaves the Running state and turns the outcome into one number, which the table
 * test compares for several step sizes. The other test drives the search by hand, to limit its
 * range and to watch the percentage between steps.
 */
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>

#include "shared/platform/Gb18030.h"
#include "velreader/text/BookSearch.h"

namespace {

using velmora::platform::fromGb18030;
using velmora::platform::toGb18030;

// Runs a search to its end `stepBytes` at a time; -1 when nothing is found.
qint32 run(const QByteArray& text, const QByteArray& pattern, qint32 from, qsizetype stepBytes) {
    BookSearch search(BookText(text, TextEncoding::Gb18030), pattern, 0,
                      static_cast<qint32>(text.size()), from);
    int steps = 0;
    while (search.step(stepBytes) == BookSearch::State::Running) {
        // Turns a search that makes no progress into a failure instead of a hang. The -2 keeps it
        // apart from the -1 of a plain miss.
        if (++steps > 10 * text.size() + 10) {
            ADD_FAILURE() << "the search never ends";
            return -2;
        }
    }
    // A miss must end at 100 percent; a hit may end at any share of the way.
    EXPECT_EQ(search.percent(),
              search.state() == BookSearch::State::Found ? search.percent() : 100);
    return search.state() == BookSearch::State::Found ? search.found() : -1;
}

TEST(BookSearchTest, FindsWholeCharactersFromThePlaceGivenAndWrapsOnce) {
    // Two characters whose second bytes are the ASCII letters '@' and 'A'.
    const QString trailAt = fromGb18030(QByteArray("\x81\x40"));
    // These two differ only in the bit that parts 'A' from 'a', so folding case byte by byte would
    // make them equal.
    const QString trailA = fromGb18030(QByteArray("\x81\x41"));
    const QString trailLowerA = fromGb18030(QByteArray("\x81\x61"));
    const struct {
        const char* name;
        QString text;
        QString pattern;
        // Both places are byte offsets in the GB18030 text. In the forward case the first line
        // takes 10 bytes, so 甲乙 stands at 10 and 15, and a search from 12 finds 15.
        qint32 from;
        qint32 found;
    } cases[] = {
        {"a trail byte is no character", trailAt + QStringLiteral("x"), QStringLiteral("@x"), 0,
         -1},
        {"the letter itself after it", trailAt + QStringLiteral("@x"), QStringLiteral("@x"), 0, 2},
        {"letters match without case", QStringLiteral("xxABCxx"), QStringLiteral("abc"), 0, 2},
        {"two-byte characters match exactly", trailA, trailLowerA, 0, -1},
        {"forward from the place", QStringLiteral("第一章 甲\n甲乙\n甲乙\n"),
         QStringLiteral("甲乙"), 12, 15},
        {"wraps to the start", QStringLiteral("甲乙\n丙丁\n甲乙\n"), QStringLiteral("甲乙"), 12, 0},
        {"a match across the starting place", QStringLiteral("abcdef"), QStringLiteral("cd"), 3, 2},
        {"nowhere", QStringLiteral("甲乙丙丁"), QStringLiteral("乙甲"), 0, -1},
        {"a pattern cut by the end", QStringLiteral("甲乙"), QStringLiteral("乙丙"), 0, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = toGb18030(c.text);
        const QByteArray pattern = toGb18030(c.pattern);
        // The answer does not depend on how the work is cut into steps.
        for (const qsizetype step : {qsizetype(1), qsizetype(3), qsizetype(1) << 20}) {
            SCOPED_TRACE(step);
            EXPECT_EQ(run(text, pattern, c.from, step), c.found);
        }
    }
}

TEST(BookSearchTest, StaysInsideItsRangeAndReportsHowFarItGot) {
    const QByteArray text =
        toGb18030(QStringLiteral("目标在前\n") + QStringLiteral("无关文字\n").repeated(1000) +
                  QStringLiteral("目标在后\n"));
    // The first 目标 is at 0 and the last at 9 + 1000 * 9 = 9009, so the range from 10 up to here
    // holds neither.
    const auto last = static_cast<qint32>(text.lastIndexOf(toGb18030(QStringLiteral("目标"))));
    BookSearch inside(BookText(text, TextEncoding::Gb18030), toGb18030(QStringLiteral("目标")), 10,
                      last, 10);
    EXPECT_EQ(inside.step(text.size()), BookSearch::State::NotFound);

    // From 1, the match at 0 could be reached only by wrapping, so the last one must be found
    // first.
    BookSearch search(BookText(text, TextEncoding::Gb18030), toGb18030(QStringLiteral("目标")), 0,
                      static_cast<qint32>(text.size()), 1);
    int previous = -1;
    // 1000 of 9018 bytes are about 11 percent, so the percentage must rise with each step.
    while (search.step(1000) == BookSearch::State::Running) {
        EXPECT_GT(search.percent(), previous);
        previous = search.percent();
    }
    EXPECT_GT(previous, 90);
    EXPECT_EQ(search.found(), last);
    EXPECT_EQ(search.foundLength(), 4);
}

}  // namespace
