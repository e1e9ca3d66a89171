/*
 * Compares the Chinese texts the engine shows for schedules, type codes, editor summaries and time
 * spans with literal strings. Schedule texts need a real task, so those tests use the engine
 * fixture: a map of columns becomes a task, and its GetDescription is read. The other texts come
 * from static functions that take plain values, so their tests need no fixture. Full-width spaces
 * and punctuation are part of the expected strings and must match exactly.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "alarmdesk/engine/EditorSummary.h"
#include "alarmdesk/engine/SpanText.h"
#include "alarmdesk/engine/TaskCodes.h"

using TextsTest = EngineFixture;

TEST_F(TextsTest, ScheduleTextOfEachRule) {
    // The columns hold just what the rule needs; the type, round and calendar columns are added in
    // the loop.
    struct Case {
        int roundType;
        bool lunar;
        QVariantMap columns;
        QString text;
    };
    // The first day of a lunar year, so the same value serves both calendars. Each part of the
    // time has a leading zero, which checks the padding.
    const QString stop = QStringLiteral("2024-02-10 07:05:09");
    // Rounds 0 to 5 are once, daily, weekly, monthly, yearly and interval; 7 is no rule and gives
    // no text. A weekly text leaves its days out. Monthly lists lose their trailing comma, and an
    // empty solar list leaves the bare 日. A lunar yearly text keeps its leading full-width space.
    // Intervals drop leading zero units but keep inner ones: 1441 minutes is 1 day, 0 hours and 1
    // minute.
    const Case cases[] = {
        {0, false, {{QStringLiteral("stop_date"), stop}}, QStringLiteral("2024-02-10 07:05:09")},
        {0,
         true,
         {{QStringLiteral("stop_date"), stop}},
         QStringLiteral("甲辰 龙年(2024)　正月初一")},
        {0,
         true,
         {{QStringLiteral("stop_date"), QStringLiteral("1800-01-01 00:00:00")}},
         QString()},
        {1, false, {{QStringLiteral("stop_date"), stop}}, QStringLiteral("07:05:09")},
        {2,
         false,
         {{QStringLiteral("stop_date"), stop},
          {QStringLiteral("round_days"), QStringLiteral("2,4,")}},
         QStringLiteral("07:05:09")},
        {3,
         false,
         {{QStringLiteral("stop_date"), stop},
          {QStringLiteral("round_days"), QStringLiteral("1,15,")}},
         QStringLiteral("1,15日")},
        {3,
         false,
         {{QStringLiteral("stop_date"), stop}, {QStringLiteral("round_days"), QString()}},
         QStringLiteral("日")},
        {3,
         true,
         {{QStringLiteral("stop_date"), stop},
          {QStringLiteral("round_days"), QStringLiteral("1,15,20,30,")}},
         QStringLiteral("初一、十五、二十、三十")},
        {4,
         false,
         {{QStringLiteral("stop_date"), stop},
          {QStringLiteral("every_month"), 2},
          {QStringLiteral("every_day"), 29}},
         QStringLiteral("2月29日")},
        {4,
         true,
         {{QStringLiteral("stop_date"), stop},
          {QStringLiteral("every_month"), 4},
          {QStringLiteral("every_day"), 15}},
         QStringLiteral("　四月十五")},
        {5,
         false,
         {{QStringLiteral("start_time"), stop}, {QStringLiteral("interval_Miniter"), 45}},
         QStringLiteral("45分钟 起始:2024-02-10 07:05:09")},
        {5,
         false,
         {{QStringLiteral("start_time"), stop}, {QStringLiteral("interval_Miniter"), 90}},
         QStringLiteral("1小时30分钟 起始:2024-02-10 07:05:09")},
        {5,
         false,
         {{QStringLiteral("start_time"), stop}, {QStringLiteral("interval_Miniter"), 1441}},
         QStringLiteral("1天0小时1分钟 起始:2024-02-10 07:05:09")},
        {7, false, {{QStringLiteral("stop_date"), stop}}, QString()},
    };
    for (const Case& c : cases) {
        // The table is const, so the shared columns go into a copy.
        QVariantMap row = c.columns;
        row.insert(QStringLiteral("clock_type"), 1);
        row.insert(QStringLiteral("round_type"), c.roundType);
        row.insert(QStringLiteral("bCalendarType"), c.lunar ? 1 : 0);
        CBaseClock* task = add(row);
        ASSERT_NE(task, nullptr);
        EXPECT_EQ(task->GetDescription(), c.text) << c.roundType << " " << c.text.toStdString();
    }
}

TEST_F(TextsTest, IntervalTextNeverShowsAPostponement) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 5},
                            {QStringLiteral("start_time"), QStringLiteral("2024-01-01 08:00:00")},
                            {QStringLiteral("interval_Miniter"), 30}});
    // Ten minutes mixed into the text would show as a start of 08:10:00 or an interval of 40
    // minutes.
    task->Delay(10);
    EXPECT_EQ(task->GetDescription(), QStringLiteral("30分钟 起始:2024-01-01 08:00:00"));
}

TEST(TaskCodesTest, DisplayNames) {
    EXPECT_EQ(TaskCodes::clockTypeName(1), QStringLiteral("[闹钟]"));
    EXPECT_EQ(TaskCodes::clockTypeName(2), QStringLiteral("[执行程序]"));
    EXPECT_EQ(TaskCodes::clockTypeName(3), QStringLiteral("[生日]"));
    EXPECT_EQ(TaskCodes::clockTypeName(4), QStringLiteral("[关机]"));
    EXPECT_EQ(TaskCodes::clockTypeName(5), QStringLiteral("[倒计时]"));
    // Values on both sides of 1 to 5 give an empty name, not a fallback text.
    for (int code : {-1, 0, 6, 7}) {
        EXPECT_TRUE(TaskCodes::clockTypeName(code).isEmpty()) << code;
    }
    const QStringList rounds = {QStringLiteral("[一次]"), QStringLiteral("[每天]"),
                                QStringLiteral("[每周]"), QStringLiteral("[每月]"),
                                QStringLiteral("[每年]"), QStringLiteral("[间隔]")};
    // The position in the list is the code, so the order matters. Here 0 is a valid code, unlike
    // for the task types.
    for (int i = 0; i < rounds.size(); ++i) {
        EXPECT_EQ(TaskCodes::roundTypeName(i), rounds[i]);
    }
    EXPECT_TRUE(TaskCodes::roundTypeName(6).isEmpty());
    EXPECT_EQ(TaskCodes::powerOffTypeName(1), QStringLiteral("[关机]"));
    EXPECT_EQ(TaskCodes::powerOffTypeName(2), QStringLiteral("[重启]"));
    EXPECT_EQ(TaskCodes::powerOffTypeName(3), QStringLiteral("[注销]"));
    EXPECT_TRUE(TaskCodes::powerOffTypeName(4).isEmpty());
    EXPECT_TRUE(TaskCodes::powerOffTypeName(0).isEmpty());
}

TEST(EditorSummaryTest, Texts) {
    EXPECT_TRUE(EditorSummary::once().isEmpty());
    EXPECT_EQ(EditorSummary::daily(), QStringLiteral("每天"));
    // Weekdays count from Sunday as 1, so 1, 2 and 7 are Sunday, Monday and Saturday.
    EXPECT_EQ(EditorSummary::weekly(QStringLiteral("1,2,7,")),
              QStringLiteral("每周 周日、周一、周六"));
    // 0 names no weekday but keeps its place as an empty entry, hence the separator before
    // Tuesday.
    EXPECT_EQ(EditorSummary::weekly(QStringLiteral("0,3,")), QStringLiteral("每周 、周二"));
    EXPECT_EQ(EditorSummary::monthly(false, QStringLiteral("1,15,")),
              QStringLiteral("[公历]每月1,15日"));
    // The lunar summary keeps the digits, where the task's own text writes the day as 三十.
    EXPECT_EQ(EditorSummary::monthly(true, QStringLiteral("30,")),
              QStringLiteral("[农历]每月30日"));
    EXPECT_EQ(EditorSummary::yearly(false, 2, 29), QStringLiteral("[公历]每年2月29日"));
    EXPECT_EQ(EditorSummary::yearly(true, 4, 15), QStringLiteral("[农历]每年4月15日"));
    // The numbers are days, hours and minutes, in that order.
    EXPECT_EQ(EditorSummary::interval(QStringLiteral("2024-01-01 08:00:00"), 1, 2, 3),
              QStringLiteral("起始时间：2024-01-01 08:00:00 间隔1天2小时3分钟"));
}

TEST(SpanTextTest, FullAndShortestForms) {
    struct Case {
        qint64 seconds;
        const char16_t* full;
        const char16_t* shortest;
    };
    // The full form has all four units; the shortest starts at the first one above zero and keeps
    // the zeros after it, as 3600 shows. 90061 is 86400 + 3600 + 60 + 1, one of each. For -61 both
    // minutes and seconds are -1, and the short form shows the seconds alone.
    const Case cases[] = {
        {0, u"0天0时0分0秒", u"0秒"},
        {59, u"0天0时0分59秒", u"59秒"},
        {60, u"0天0时1分0秒", u"1分0秒"},
        {3600, u"0天1时0分0秒", u"1时0分0秒"},
        {86399, u"0天23时59分59秒", u"23时59分59秒"},
        {90061, u"1天1时1分1秒", u"1天1时1分1秒"},
        {-61, u"0天0时-1分-1秒", u"-1秒"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SpanText::full(c.seconds), QString::fromUtf16(c.full)) << c.seconds;
        EXPECT_EQ(SpanText::shortest(c.seconds), QString::fromUtf16(c.shortest)) << c.seconds;
    }
}
