/*
 * Runs RuleScanner over GB18030 text and compares the chapters it cuts with ones worked out by
 * hand or by a plain regular expression. Texts are built as QString, encoded by gb(), scanned
 * against a rule and a deadline, and flattened by cut() into "start:title" strings where positions
 * matter. Other tests cover rules that do not compile, a deadline that passes and a cancel flag.
 * The last test holds LineDecoder to the same output as fromGb18030, broken bytes included.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "shared/platform/Gb18030.h"
#include "velreader/text/LineDecoder.h"
#include "velreader/text/RuleScanner.h"

namespace {

using velmora::platform::fromGb18030;
using velmora::platform::toGb18030;
using Clock = std::chrono::steady_clock;

QByteArray gb(const QString& text) {
    return toGb18030(text);
}

// The chapters as "start:title" pieces.
QStringList cut(const RuleScanner::Result& result) {
    QStringList shown;
    for (const ChapterRec& c : result.table.chapters()) {
        // nStart counts bytes of the GB18030 text, not characters, so the expected offsets below
        // are built from QByteArray sizes.
        shown.append(QStringLiteral("%1:%2").arg(c.nStart).arg(c.titleText()));
    }
    return shown;
}

TEST(RuleScannerTest, ALineTheRuleMatchesStartsAChapter) {
    const QByteArray preface = gb(QStringLiteral("序言：写在第一章前面的一段话。\r\n"));
    const QString opening = QStringLiteral("0:序言：写在第一章前面");  // its first 20 bytes
    const QByteArray one = gb(QStringLiteral("【1】开端\r\n正文\r\n"));
    const QByteArray two = gb(QStringLiteral("【2】转折\n正文【3】不在行首\n"));
    // The preface takes 32 bytes (15 two-byte characters and CR LF) and the first chapter 17, so
    // 【1】 starts at 32, 【2】 at 49 and the line holding 【3】 at 59 of 77.
    const QByteArray text = preface + one + two;
    const struct {
        const char* name;
        QByteArray text;
        QString rule;
        QStringList chapters;
        // Counts matched title lines only. Text before the first match still becomes a chapter,
        // named by its first bytes, so three chapters can go with two titles. In the last case the
        // line has 405 bytes and is no title; its name stops at 19 bytes, because an eighth 长
        // would end at 21, past the 20 allowed.
        qsizetype titles;
    } cases[] = {
        {"text before the first title",
         text,
         QStringLiteral("^【\\d+】"),
         {opening, QStringLiteral("%1:【1】开端").arg(preface.size()),
          QStringLiteral("%1:【2】转折").arg(preface.size() + one.size())},
         2},
        {"an optional first character",
         text,
         QStringLiteral("^书?【\\d+】"),
         {opening, QStringLiteral("%1:【1】开端").arg(preface.size()),
          QStringLiteral("%1:【2】转折").arg(preface.size() + one.size())},
         2},
        {"an alternative that needs no line start",
         text,
         QStringLiteral("^序言|【2】"),
         {QStringLiteral("0:序言：写在第一章前面的一段话。"),
          QStringLiteral("%1:【2】转折").arg(preface.size() + one.size())},
         2},
        {"a title on the first line",
         one + two,
         QStringLiteral("^【\\d+】"),
         {QStringLiteral("0:【1】开端"), QStringLiteral("%1:【2】转折").arg(one.size())},
         2},
        {"anywhere in the line unless anchored",
         text,
         QStringLiteral("【3】"),
         {opening, QStringLiteral("%1:正文【3】不在行首")
                       .arg(text.size() - gb(QStringLiteral("正文【3】不在行首\n")).size())},
         1},
        {"no title: one chapter", text, QStringLiteral("^第.+章"), {opening}, 0},
        {"a line longer than a title can be",
         gb(QStringLiteral("【9】") + QString(200, u'长')),
         QStringLiteral("^【\\d+】"),
         {QStringLiteral("0:【9】") + QString(7, u'长')},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The deadline is far enough off that a slow machine does not turn Done into TimedOut.
        const RuleScanner::Result result =
            RuleScanner::scan(c.text, c.rule, Clock::now() + std::chrono::minutes(1));
        ASSERT_EQ(result.state, RuleScanner::State::Done);
        EXPECT_EQ(cut(result), c.chapters);
        EXPECT_EQ(result.titles, c.titles);
        // Chapters follow each other and end with the text.
        const auto& chapters = result.table.chapters();
        // The table must cover the text without gaps: each nEnd is the next nStart, and the last
        // is the size of the text. nIndex counts from 1, and the first chapter has 0 as its
        // nPrevStart.
        for (size_t k = 0; k < chapters.size(); ++k) {
            EXPECT_EQ(chapters[k].nIndex, qint32(k + 1));
            EXPECT_EQ(chapters[k].nEnd,
                      k + 1 < chapters.size() ? chapters[k + 1].nStart : qint32(c.text.size()));
            EXPECT_EQ(chapters[k].nPrevStart, k > 0 ? chapters[k - 1].nStart : 0);
        }
    }
}

// Lines are passed over unread when they lack a character the rule needs;
// every rule's titles must still be exactly the lines it matches.
TEST(RuleScannerTest, PassingOverLinesNeverLosesATitle) {
    // The lines are all different, so a title identifies its line. Several hold just one of the
    // characters a rule names, such as 章 alone or 正文第, which is where a wrong guess about the
    // needed character would show.
    const QStringList lines = {
        QStringLiteral("第1章 开端"),  QStringLiteral("  第二章 转折"), QStringLiteral("章"),
        QStringLiteral("卷一 第三章"), QStringLiteral("Chapter 4"),     QStringLiteral("chapter 5"),
        QStringLiteral("【6】终"),     QStringLiteral("正文第"),        QStringLiteral("a|b"),
        QStringLiteral("x{2}"),        QStringLiteral("第第章"),        QStringLiteral("]第"),
    };
    const QByteArray text = gb(lines.join(QStringLiteral("\r\n")));
    // In many of these a character is written in the rule but not required by it, or is required
    // but written differently. 第?章 matches the bare 章, so a line must not be passed over for
    // lacking 第; (?i)CHAPTER must find "chapter 5"; \x{7b2c} is 第 by its code; in []第] the first
    // bracket is a member of the class; and (?x) makes the blanks in the rule meaningless.
    const QStringList rules = {
        QStringLiteral("\\s*第.+章"),    QStringLiteral("第?章"),
        QStringLiteral("(第)?章"),       QStringLiteral("第{0,1}章"),
        QStringLiteral("第*章"),         QStringLiteral("[第卷]."),
        QStringLiteral("[]第]"),         QStringLiteral("(?i)CHAPTER"),
        QStringLiteral("Chapter|第"),    QStringLiteral("(?:卷|第)三"),
        QStringLiteral("\\x{7b2c}\\d"),  QStringLiteral("a\\|b"),
        QStringLiteral("(?=.*终)【"),    QStringLiteral("x\\{2}"),
        QStringLiteral("[[:digit:]]章"), QStringLiteral("\\p{Han}{2}章"),
        QStringLiteral("(?x) 第 .+ 章"), QStringLiteral("\\Q第\\E.章"),
        QStringLiteral("[0-9]{1,4}章"),
    };
    for (const QString& rule : rules) {
        SCOPED_TRACE(rule.toStdString());
        // The reference matches every line with no shortcut, so a difference comes from the
        // scanner. The option lets \d, \s and the like follow Unicode properties.
        const QRegularExpression expression(rule, QRegularExpression::UseUnicodePropertiesOption);
        QStringList expected;
        for (const QString& line : lines) {
            if (expression.match(line).hasMatch()) {
                // Whole lines are kept, leading blanks included, so titleText() has to return the
                // indent of "  第二章 转折" as well.
                expected.append(line);
            }
        }
        const RuleScanner::Result result =
            RuleScanner::scan(text, rule, Clock::now() + std::chrono::minutes(1));
        ASSERT_EQ(result.state, RuleScanner::State::Done);
        QStringList titles;
        for (const ChapterRec& c : result.table.chapters()) {
            titles.append(c.titleText());
        }
        // A chapter before the first title, when there is one, is no title.
        if (expected.isEmpty() || titles.value(0) != expected.value(0)) {
            // For (?:卷|第)三 the first match is the fourth line, so the chapter made of the three
            // lines before it is dropped here. For Chapter|第 the very first line matches and
            // nothing is dropped. With no match at all the single chapter goes, leaving an empty
            // list.
            titles.removeFirst();
        }
        EXPECT_EQ(titles, expected);
    }
}

TEST(RuleScannerTest, ABadRuleSaysWhyAndARunawayOneStopsAtItsDeadline) {
    // The deadline is already reached when the call is made, yet the answer must be Invalid: a
    // rule that does not compile is reported ahead of a timeout.
    EXPECT_EQ(RuleScanner::scan("x", QStringLiteral("第(章"), Clock::now()).state,
              RuleScanner::State::Invalid);
    // check() returns a message for the user, and an empty string means that the rule can be used.
    EXPECT_TRUE(RuleScanner::check(QStringLiteral("第(章")).startsWith(QStringLiteral("规则有误")));
    EXPECT_FALSE(RuleScanner::check(QStringLiteral("^\\s*$")).isEmpty());  // matches empty lines
    EXPECT_FALSE(RuleScanner::check(QStringLiteral("  ")).isEmpty());
    EXPECT_TRUE(RuleScanner::check(QStringLiteral("^第.{1,9}章")).isEmpty());

    // Exponential backtracking on every line of a large book.
    const QByteArray line = QByteArray(200, 'a') + "!\n";
    const QByteArray book = line.repeated(20000);
    const QString runaway = QStringLiteral("^(a|aa|a+)+$");
    const RuleScanner::Result late =
        RuleScanner::scan(book, runaway, Clock::now() + std::chrono::milliseconds(200));
    EXPECT_EQ(late.state, RuleScanner::State::TimedOut);
    // The flag is set before the scan starts and the deadline is an hour away, so only the flag
    // can end this scan as Cancelled.
    std::atomic_bool cancel = true;
    EXPECT_EQ(RuleScanner::scan(book, runaway, Clock::now() + std::chrono::hours(1), &cancel).state,
              RuleScanner::State::Cancelled);
}

TEST(LineDecoderTest, DecodesAsTheSystemConverterDoes) {
    const QByteArray cases[] = {
        "plain ASCII",
        gb(QStringLiteral("第一章 风起云涌，“引号”与全角　空格")),
        gb(QStringLiteral("四字节：𠀀𪚥 and € ·")),
        QByteArray("\x81\x0a broken lead, lone \x80 and \xff, cut \xb5", 31),
        gb(QStringLiteral("\uE78D private use")),
    };
    for (const QByteArray& bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        // No expected text is spelled out: the two decoders have to agree, also on what they put
        // in place of malformed bytes.
        EXPECT_EQ(LineDecoder::decode(bytes), fromGb18030(bytes));
    }
}

}  // namespace
