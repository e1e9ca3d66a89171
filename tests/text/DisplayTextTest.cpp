/*
 * Tests how a chapter's GB18030 bytes become the text shown, with every kind of line break as one
 * LF and the title's byte range turned into a range of that text. A separate test covers the
 * helper that counts leading blanks.
 */
#include <gtest/gtest.h>

#include "shared/platform/Gb18030.h"
#include "velreader/text/DisplayText.h"

namespace {

using velmora::platform::toGb18030;

struct Case {
    const char* name;
    QString bytes;  // converted to GB18030
    // Offset and length count GB18030 bytes before conversion. In the first case 13 bytes are 11
    // of title and the CR LF after it, which the title found leaves out.
    qsizetype titleOffset;
    qsizetype titleBytes;
    QString text;
    QString title;
};

TEST(DisplayTextTest, BreaksShowOnceAndTheTitleIsFound) {
    const Case cases[] = {
        {"CR LF breaks, title after the break", QStringLiteral("\r\n第一章 开始\r\n正文\r"), 2, 13,
         QStringLiteral("\n第一章 开始\n正文\n"), QStringLiteral("第一章 开始")},
        {"lone CR and lone LF", QStringLiteral("甲\r乙\n第二章\r\n"), 6, 7,
         QStringLiteral("甲\n乙\n第二章\n"), QStringLiteral("第二章")},
        {"opening title across a break", QStringLiteral("书名\r\n简介文字很长很长"), 0, 20,
         QStringLiteral("书名\n简介文字很长很长"), QStringLiteral("书名\n简介文字很长很")},
        {"title cut inside a character", QStringLiteral("第三章 甲乙"), 0, 10,
         QStringLiteral("第三章 甲乙"), QStringLiteral("第三章 甲")},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = toGb18030(c.bytes);
        const DisplayText shown = DisplayText::make(bytes, c.titleOffset, c.titleBytes);
        EXPECT_EQ(shown.text, c.text) << c.name;
        // Start and length count UTF-16 units of the shown text, where breaks have shrunk: byte 2
        // of the first case is position 1 here.
        EXPECT_EQ(shown.text.mid(shown.titleStart, shown.titleLength), c.title) << c.name;
    }
}

TEST(DisplayTextTest, SkipBlanksStopsAtTheFirstVisibleByte) {
    EXPECT_EQ(skipBlanks(QByteArrayView(" \t\r\n\v\fx")), 6);
    // With nothing but blanks the result is the whole length.
    EXPECT_EQ(skipBlanks(QByteArrayView("  ")), 2);
    // The full-width space is text, not a blank.
    EXPECT_EQ(skipBlanks(toGb18030(QStringLiteral("　第"))), 0);
}

}  // namespace
