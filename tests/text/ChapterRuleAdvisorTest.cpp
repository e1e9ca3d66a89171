/*
 * Tests the advisor that proposes a chapter rule when the built-in one cuts a book badly. Books
 * are generated with a known number of chapters and a chosen style of title, scanned with the
 * built-in rule, and handed to the advisor with that first cut. A proposed preset is then run over
 * the same bytes and must find the chapters that were generated. Other tests cover reading numbers
 * from titles and giving up on a deadline or a stop flag.
 */
#include <gtest/gtest.h>

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

#include "shared/platform/Gb18030.h"
#include "velreader/text/ChapterRuleAdvisor.h"
#include "velreader/text/ChapterScanner.h"
#include "velreader/text/RuleScanner.h"

namespace {

using velmora::platform::toGb18030;

// 1 → 一, 10 → 十, 123 → 一百二十三, 1046 → 一千零四十六.
QString chinese(int n) {
    // Writes 1 to 9999: the loop looks at four decimal places, and 0 would give an empty string.
    static const QString digits = QStringLiteral("零一二三四五六七八九");
    const QString units[] = {QString(), QStringLiteral("十"), QStringLiteral("百"),
                             QStringLiteral("千")};
    QString out;
    bool zero = false;
    for (int place = 3; place >= 0; --place) {
        int p = 1;
        for (int k = 0; k < place; ++k) {
            p *= 10;
        }
        const int d = (n / p) % 10;
        if (d == 0) {
            // A zero is held back until a later digit follows, so a run of zeros gives one 零 and
            // zeros at the end give none: 1046 has 零 between 千 and 四, while 100 is just 一百.
            zero = !out.isEmpty();
            continue;
        }
        if (zero) {
            out += digits[0];
            zero = false;
        }
        // Leaves out 一 before a leading 十: 10 is 十 and 12 is 十二, but 110 is 一百一十.
        if (!(d == 1 && place == 1 && out.isEmpty())) {
            out += digits[d];
        }
        out += units[place];
    }
    return out;
}

// A book of `chapters` chapters titled by `title`, whose body lines, when
// `tricky`, now and then start like a title ("第二天他回家了，…").
QByteArray book(int chapters, const std::function<QString(int)>& title, bool tricky = true) {
    // The leading line break keeps the scanner from making an opening chapter, which would add one
    // to the count.
    QString text = QStringLiteral("\r\n");
    for (int c = 1; c <= chapters; ++c) {
        text += title(c) + QStringLiteral("\r\n");
        text += QStringLiteral("　　他走了很远的路。\r\n");
        // 回 lies at bytes 9 and 10 of this sentence, near enough to 第 for the built-in rule to
        // take the line as a title. It follows a body line because a title right below a title is
        // not counted.
        if (tricky && c % 7 == 0) {
            text += QStringLiteral("第二天他回家了，天还没亮。\r\n");
        }
        text += QStringLiteral("　　天黑了。\r\n");
    }
    return toGb18030(text);
}

std::optional<ChapterRulePreset> suggestionFor(const QByteArray& bytes) {
    // The limit is a point in time, not a duration. Ten seconds is meant to be ample, so that a
    // missing suggestion comes from the advisor's judgement.
    return ChapterRuleAdvisor::suggest(bytes, ChapterScanner::ScanChapters(bytes),
                                       std::chrono::steady_clock::now() + std::chrono::seconds(10));
}

TEST(ChapterRuleAdvisorTest, NumbersOfTitlesAreReadInChineseAndArabic) {
    const struct {
        const char16_t* title;
        // Empty when the title holds no number, which is different from 0.
        std::optional<qint64> number;
    } cases[] = {
        {u"第一章 开始", 1},         {u"第十二回", 12},           {u"第一百二十三章", 123},
        {u"第一千零四十六章", 1046}, {u"第两百章", 200},          {u"第二〇一章", 201},
        {u"第12章 夜", 12},          {u"第１２章", 12},           {u"Chapter 7 Home", 7},
        {u"001. 出发", 1},           {u"【楔子】", std::nullopt}, {u"第一万零一章", 10001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ChapterRuleAdvisor::numberOf(QString::fromUtf16(c.title)), c.number)
            << QString::fromUtf16(c.title).toStdString();
    }
}

// A book the built-in rule cuts wrongly gets the preset that fits its
// titles; one it cuts well gets none. Each preset, run on its book, finds
// every chapter and no sentence.
TEST(ChapterRuleAdvisorTest, TheBuiltInRulesWrongCutsGetThePresetThatFits) {
    // The cases name presets by their position in this list, so a change of its order must be
    // followed there.
    const auto preset = [](int k) { return ChapterRulePresets::all().at(size_t(k)); };
    // In the first case numbers such as 一百二十三 push 章 to bytes 13 and 14, beyond the 12 in which
    // the built-in rule looks for it. The second and third cases differ only in the sentences that
    // look like titles, so these alone decide whether a preset is suggested.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<int> suggested;  // index of the preset
        int chapters;
    } cases[] = {
        {"long Chinese numbers",
         book(150, [](int c) { return QStringLiteral("第%1章 风起").arg(chinese(c)); }), 0, 150},
        {"回 with Arabic numbers, body lines like titles",
         book(60, [](int c) { return QStringLiteral("第%1回 宴罢").arg(c); }), 0, 60},
        {"cut well by the built-in rule",
         book(
             60, [](int c) { return QStringLiteral("第%1回 宴罢").arg(c); }, false),
         std::nullopt, 60},
        {"Chapter 12", book(40, [](int c) { return QStringLiteral("Chapter %1 Rain").arg(c); }), 1,
         40},
        {"001.", book(40, [](int c) { return QString::asprintf("%03d. 夜行", c); }), 2, 40},
        {"【…】",
         book(40, [](int c) { return QStringLiteral("【第%1夜的故事】").arg(chinese(c)); }), 3, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChapterRulePreset> suggested = suggestionFor(c.bytes);
        if (!c.suggested) {
            EXPECT_FALSE(suggested.has_value());
            continue;
        }
        ASSERT_TRUE(suggested.has_value());
        EXPECT_EQ(suggested->rule, preset(*c.suggested).rule);
        const RuleScanner::Result cut = RuleScanner::scan(
            c.bytes, suggested->rule, std::chrono::steady_clock::now() + std::chrono::seconds(10));
        ASSERT_EQ(cut.state, RuleScanner::State::Done);
        EXPECT_EQ(cut.titles, c.chapters);
        // The count alone could hide a missed title made up for by a sentence taken as one.
        EXPECT_EQ(ChapterRuleAdvisor::judge(cut.table).sentences, 0);
    }
}

TEST(ChapterRuleAdvisorTest, NoSuggestionWhenTheTimeRunsOutOrItIsStopped) {
    const QByteArray bytes =
        book(150, [](int c) { return QStringLiteral("第%1章 风起").arg(chinese(c)); });
    const ChapterTable cut = ChapterScanner::ScanChapters(bytes);
    // The same book gets a preset in the test above, and its cut is judged bad here, so an empty
    // answer below comes from the deadline or the flag.
    EXPECT_FALSE(ChapterRuleAdvisor::judge(cut).plausible());
    EXPECT_FALSE(ChapterRuleAdvisor::suggest(
                     bytes, cut, std::chrono::steady_clock::now() - std::chrono::seconds(1))
                     .has_value());
    // Set before the call, with time to spare, so that only the flag can end the work.
    const std::atomic_bool stop{true};
    EXPECT_FALSE(ChapterRuleAdvisor::suggest(
                     bytes, cut, std::chrono::steady_clock::now() + std::chrono::seconds(10), &stop)
                     .has_value());
}

}  // namespace
