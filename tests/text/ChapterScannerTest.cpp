#include <gtest/gtest.h>

#include "shared/platform/Gb18030.h"
#include "velreader/text/ChapterScanner.h"

using velmora::platform::toGb18030;

namespace {

QByteArray gb(const char16_t* text) {
    return toGb18030(QString::fromUtf16(text));
}

struct Expected {
    qint32 start;
    qint32 prevStart;
    const char16_t* title;  // null: not checked here
};

// Checks numbers, ranges and titles of every chapter found in `text`.
void expectChapters(const QByteArray& text, std::initializer_list<Expected> expected) {
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    ASSERT_EQ(table.count(), qsizetype(expected.size()));
    qint32 index = 1;
    for (const Expected& e : expected) {
        const ChapterRec& c = table.chapters()[size_t(index - 1)];
        EXPECT_EQ(c.nIndex, index);
        EXPECT_EQ(c.nStart, e.start) << "chapter " << index;
        EXPECT_EQ(c.nPrevStart, e.prevStart) << "chapter " << index;
        const qint32 end =
            index < table.count() ? table.chapters()[size_t(index)].nStart : qint32(text.size());
        EXPECT_EQ(c.nEnd, end) << "chapter " << index;
        if (e.title) {
            EXPECT_EQ(c.title, gb(e.title)) << "chapter " << index;
        }
        ++index;
    }
}

}  // namespace

TEST(ChapterScanner, TextStartingWithALineBreakHasNoOpeningChapter) {
    expectChapters(gb(u"\r\n第一章 开始\r\n正文"), {{1, 0, u"第一章 开始\r"}});
}

TEST(ChapterScanner, TextBeforeTheFirstTitleIsAnOpeningChapterNamedAfter20Bytes) {
    const QByteArray text = gb(u"第一章 开始\r\n正文\r\n第二章 继续\r\n后文");
    // Chapter 2 starts at the LF before its title.
    expectChapters(text, {{0, 0, nullptr}, {18, 0, u"第二章 继续\r"}});
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    const ChapterRec& opening = table.chapters()[0];
    EXPECT_EQ(opening.title, text.left(20));  // ends in the first byte of 第
    EXPECT_EQ(opening.titleText(), QStringLiteral("第一章 开始 正文"));
}

TEST(ChapterScanner, TitleRuleCases) {
    struct Case {
        const char* what;
        const char16_t* line;
        bool title;
    };
    for (const Case c : {
             Case{"chapter word within 12 bytes", u"第十二回 下山", true},
             {"chapter word beyond 12 bytes", u"第一百二十三章", false},
             {"回 of an ordinary sentence", u"第二天他回家了", true},
             {"full-width spaces are not trimmed", u"　　第一章 开始", false},
             {"ASCII blanks are trimmed", u" \t第五卷 终", true},
             {"no chapter word", u"第二天早上", false},
             {"第 not at the start", u"他是第一章", false},
             {"every chapter word", u"第1集", true},
             {"", u"第1节", true},
             {"", u"第1篇", true},
             {"", u"第1话", true},
         }) {
        // A chapter first, so that the line under test cannot become the opening.
        const QByteArray text = gb(u"\r\n第一章 甲\r\n正文\r\n") + gb(c.line) + gb(u"\r\n正文");
        const ChapterTable table = ChapterScanner::ScanChapters(text);
        EXPECT_EQ(table.count(), c.title ? 2 : 1) << c.what;
    }
}

TEST(ChapterScanner, ChapterWordIsFoundCharacterByCharacter) {
    // 第, then two characters B0D5 and C2A1: the bytes D5 C2 of 章 lie across them.
    const QByteArray line("\xB5\xDA\xB0\xD5\xC2\xA1", 6);
    const QByteArray text = gb(u"\r\n第一章 甲\r\n正文\r\n") + line + gb(u"\r\n正文");
    EXPECT_EQ(ChapterScanner::ScanChapters(text).count(), 1);
}

TEST(ChapterScanner, TitleRightBelowATitleIsBodyText) {
    const QByteArray text = gb(u"\r\n第一章 甲\r\n第二章 乙\r\n正文\r\n第三章 丙\r\n正文");
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.chapters()[1].title, gb(u"第三章 丙\r"));
    EXPECT_EQ(table.chapters()[1].nPrevStart, 1);
    EXPECT_EQ(table.chapters()[0].nEnd, table.chapters()[1].nStart);
}

TEST(ChapterScanner, LongLineIsCutAt80BytesAndScanningResumesInsideIt) {
    const QByteArray text = gb(u"\r\n第一章 ") + QByteArray(100, 'x') + gb(u"\r\n第二章 乙\r\n");
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    ASSERT_EQ(table.count(), 2);
    // 80 bytes after the CR, less the trimmed LF.
    EXPECT_EQ(table.chapters()[0].title, gb(u"第一章 ") + QByteArray(72, 'x'));
    EXPECT_EQ(table.chapters()[1].title, gb(u"第二章 乙\r"));
}

TEST(ChapterScanner, LineFeedEndedLinesAreCandidatesToo) {
    const QByteArray text = gb(u"书名\n\n第一章 甲\n正文\n第二章 乙\n正文");
    // After a lone LF the title itself is the first byte of the chapter.
    expectChapters(
        text,
        {{0, 0, u"书名\n\n第一章 甲\n正文"}, {6, 0, u"第一章 甲\n"}, {21, 6, u"第二章 乙\n"}});
}

// A text in which no line starts a chapter is still shown: all of it is the
// opening chapter. Only an empty text has none.
TEST(ChapterScanner, TextsWithoutTitlesAreOneOpeningChapter) {
    EXPECT_EQ(ChapterScanner::ScanChapters(QByteArray()).count(), 0);
    expectChapters(gb(u"第一章只有一行没有换行"), {{0, 0, u"第一章只有一行没有换"}});
    expectChapters(gb(u"　书名\n第二天\n第三天"), {{0, 0, u"　书名\n第二天\n第三天"}});
    expectChapters(QByteArray(40, 'x'), {{0, 0, u"xxxxxxxxxxxxxxxxxxxx"}});
    expectChapters("\r", {{0, 0, u""}});
    expectChapters("\r\n", {{0, 0, u""}});
}

TEST(ChapterScanner, NulBytesEndTitlesWithoutEndingTheScan) {
    const QByteArray text = QByteArray("ab\0cd\r\n", 7) + gb(u"正文\r\n第一章") +
                            QByteArray("\0", 1) + gb(u"甲\r\n正文\r\n第二章 乙\r\n");
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    ASSERT_EQ(table.count(), 3);
    EXPECT_EQ(table.chapters()[0].title, QByteArray("ab"));
    EXPECT_EQ(table.chapters()[1].title, gb(u"第一章"));
    EXPECT_EQ(table.chapters()[2].title, gb(u"第二章 乙\r"));
}

TEST(ChapterTable, FindChapterItemTakesTheNumberAskedFor) {
    const ChapterTable table =
        ChapterScanner::ScanChapters(gb(u"\r\n第一章 甲\r\n正文\r\n第二章 乙\r\n正文"));
    ASSERT_NE(table.FindChapterItem(2), nullptr);
    EXPECT_EQ(table.FindChapterItem(2)->title, gb(u"第二章 乙\r"));
    EXPECT_EQ(table.FindChapterItem(0), nullptr);
    EXPECT_EQ(table.FindChapterItem(3), nullptr);
}

TEST(ChapterRec, TitleTextDropsACutCharacterAndTheLineBreak) {
    ChapterRec rec;
    rec.title = gb(u"第一章 开始\r");
    EXPECT_EQ(rec.titleText(), QStringLiteral("第一章 开始"));
    rec.title = gb(u"序") + QByteArray("\xB5");
    EXPECT_EQ(rec.titleText(), QStringLiteral("序"));
    rec.title = gb(u"序") + QByteArray("\x81\x30\x81");
    EXPECT_EQ(rec.titleText(), QStringLiteral("序"));
}

// The chapter tree decodes all titles at once: each must read exactly as it
// does alone, whatever odd bytes its neighbours end or start with.
TEST(ChapterRec, TitlesDecodedTogetherReadAsEachAlone) {
    const QByteArray titles[] = {
        gb(u"第一章 开始\r"),
        gb(u"序") + QByteArray("\xB5"),              // cut two-byte character
        gb(u"第二章") + QByteArray("\x81\x30\x81"),  // cut four-byte character
        QByteArray("\xFF\x81") + gb(u"乙"),          // bytes no character starts with
        QByteArray("\x84\x31\xA4\x39"),              // the last four-byte code
        gb(u"开篇\r\n第一节"),                       // a title over two lines
        gb(u"\U0001F600 第三章"),                    // beyond the Basic Plane
        QByteArray(),
        QByteArray("\xFE\x50\xA1"),
        gb(u"第") + QByteArray("\xB5\r"),  // a lead byte the line break cut short
        gb(u"第") + QByteArray("\x81\x30\r"),
    };
    std::vector<ChapterRec> chapters;
    for (const QByteArray& title : titles) {
        chapters.push_back(ChapterRec{});
        chapters.back().title = title;
    }
    const QStringList together = ChapterRec::titleTexts(chapters);
    ASSERT_EQ(together.size(), qsizetype(chapters.size()));
    for (size_t k = 0; k < chapters.size(); ++k) {
        EXPECT_EQ(together.at(qsizetype(k)), chapters[k].titleText()) << "title " << k;
    }
    EXPECT_TRUE(ChapterRec::titleTexts({}).isEmpty());
}
