/*
 * Checks which seconds each repeat rule matches: round_type 0 is one-time, 1 daily, 2 weekly, 3
 * monthly, 4 yearly and 5 an interval, with lunar variants of the monthly and yearly ones. Rows
 * are built by alarm() and added through the fixture; dueAt then probes single seconds and
 * dueSeconds whole ranges. Rows with unusable values must still load as tasks but never fall due.
 */
#include <gtest/gtest.h>

#include "EngineFixture.h"
#include "alarmdesk/calendar/CCalendar.h"

namespace {

QVariantMap alarm(int roundType, const QVariantMap& more) {
    // Columns a test leaves out stay absent from the row, which the broken-row cases rely on. On a
    // shared key the value in `more` replaces the default.
    QVariantMap row{{QStringLiteral("clock_type"), 1},
                    {QStringLiteral("round_type"), roundType},
                    {QStringLiteral("clock_name"), QStringLiteral("任务")}};
    row.insert(more);
    return row;
}

QString solarText(const SolarDate& d, const char* time) {
    // The padding gives the fixed-width form used for all times here: 9 February 2024 at six
    // becomes "2024-02-09 06:00:00".
    return QStringLiteral("%1-%2-%3 %4")
        .arg(d.year, 4, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(QLatin1String(time));
}

}  // namespace

class RuleMatchTest : public EngineFixture {
protected:
    // Is the task due at exactly this second?
    bool dueAt(CBaseClock* task, const QString& text) {
        const QDateTime t = WallTime::fromText(text).toDateTime();
        // The clock moves along with the probed second, so both agree. A hit is recorded as the
        // task's last firing, so probing a due second changes the task.
        clock.set(t);
        return task->IsTimeUp(t) == 1;
    }
    bool dueAt(CBaseClock* task, const char* text) {
        return dueAt(task, QString::fromLatin1(text));
    }
};

TEST_F(RuleMatchTest, OnceIsDueInItsSecondOnly) {
    CBaseClock* task =
        add(alarm(0, {{QStringLiteral("stop_date"), QStringLiteral("2024-03-01 07:30:00")}}));
    ASSERT_NE(task, nullptr);
    EXPECT_EQ(dueSeconds(task, "2024-03-01 07:29:50", "2024-03-01 07:30:10"),
              QStringList{QStringLiteral("2024-03-01 07:30:00")});
    // Same time of day, one day and one year later: the whole date has to match. These misses also
    // leave the last firing as it was.
    EXPECT_FALSE(dueAt(task, "2024-03-02 07:30:00"));
    EXPECT_FALSE(dueAt(task, "2025-03-01 07:30:00"));
    EXPECT_EQ(task->lastFire().toText(), QStringLiteral("2024-03-01 07:30:00"));
}

TEST_F(RuleMatchTest, DailyIgnoresTheDatePart) {
    CBaseClock* task =
        add(alarm(1, {{QStringLiteral("stop_date"), QStringLiteral("2020-05-05 07:30:00")}}));
    EXPECT_TRUE(dueAt(task, "2024-03-01 07:30:00"));
    EXPECT_TRUE(dueAt(task, "2031-12-31 07:30:00"));
    EXPECT_FALSE(dueAt(task, "2024-03-01 07:30:01"));
    EXPECT_FALSE(dueAt(task, "2024-03-01 19:30:00"));
}

TEST_F(RuleMatchTest, WeeklyDayLists) {
    // 2024-06-02 is a Sunday.
    const char* days[] = {"2024-06-02", "2024-06-03", "2024-06-04", "2024-06-05",
                          "2024-06-06", "2024-06-07", "2024-06-08"};
    struct Case {
        const char* list;
        const char* dueOn;  // one letter per day from Sunday: x = due
    };
    // Days count from 1 for Sunday to 7 for Saturday, so "2,4,6," is Monday, Wednesday and Friday.
    // An entry counts only with its closing comma, which is why "2,4,6" loses Friday. Repeats and
    // a leading space do no harm; values out of range or not numeric match no day.
    const Case cases[] = {
        {"2,4,6,", ".x.x.x."}, {"1,7,", "x.....x"},  {"0,8,", "......."},
        {"", "......."},       {"2,4,6", ".x.x..."}, {"abc,", "......."},
        {"1,1,", "x......"},   {" 3,", "..x...."},   {"-1,99999999999,", "......."},
    };
    for (const Case& c : cases) {
        // A fresh task for each list, so no firing recorded under one list can affect the next.
        CBaseClock* task =
            add(alarm(2, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 23:58:00")},
                          {QStringLiteral("round_days"), QString::fromLatin1(c.list)}}));
        QString got;
        for (const char* day : days) {
            got +=
                dueAt(task, QString::fromLatin1(day) + QStringLiteral(" 23:58:00")) ? u'x' : u'.';
        }
        EXPECT_EQ(got, QString::fromLatin1(c.dueOn)) << c.list;
        EXPECT_FALSE(dueAt(task, "2024-06-02 23:58:01")) << c.list;
    }
}

TEST_F(RuleMatchTest, MonthlyGregorianSkipsMonthsWithoutTheDay) {
    CBaseClock* task =
        add(alarm(3, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 09:00:00")},
                      {QStringLiteral("round_days"), QStringLiteral("1,31,")}}));
    EXPECT_TRUE(dueAt(task, "2024-04-01 09:00:00"));
    // April has no 31st, and the rule does not fall back to the 30th: only the 1st is due in that
    // month.
    for (int day = 2; day <= 30; ++day) {
        EXPECT_FALSE(
            dueAt(task, QStringLiteral("2024-04-%1 09:00:00").arg(day, 2, 10, QLatin1Char('0'))));
    }
    EXPECT_TRUE(dueAt(task, "2024-05-31 09:00:00"));
    EXPECT_FALSE(dueAt(task, "2024-05-31 09:00:01"));
}

TEST_F(RuleMatchTest, MonthlyLunarDayThirtyOnlyInLongMonths) {
    // Find a 29-day and a 30-day lunar month of 2024.
    int shortMonth = 0;
    int longMonth = 0;
    for (int m = 1; m <= 12; ++m) {
        // The day count is in the low 16 bits, so the rest is masked off. Each month overwrites
        // the last one of its length; 0 afterwards means none was found.
        const int days = int(CCalendar::LunarMonthDays(2024, m) & 0xFFFF);
        (days == 29 ? shortMonth : longMonth) = m;
    }
    ASSERT_TRUE(shortMonth && longMonth);
    CBaseClock* task =
        add(alarm(3, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 06:00:00")},
                      {QStringLiteral("round_days"), QStringLiteral("30,")},
                      {QStringLiteral("bCalendarType"), 1}}));
    SolarDate first;
    ASSERT_EQ(CCalendar::LunarToSolar(2024, std::uint16_t(shortMonth), 1, first),
              LunarToSolarResult::Found);
    WallTime day = WallTime::fromText(solarText(first, "06:00:00"));
    // Covers all 29 days of the short month. Its last day must not stand in for the missing 30th.
    for (int i = 0; i < 29; ++i, day = day.addSecs(86400)) {
        EXPECT_FALSE(dueAt(task, day.toText())) << day.toText().toStdString();
    }
    SolarDate thirtieth;
    ASSERT_EQ(CCalendar::LunarToSolar(2024, std::uint16_t(longMonth), 30, thirtieth),
              LunarToSolarResult::Found);
    EXPECT_TRUE(dueAt(task, solarText(thirtieth, "06:00:00")));
    EXPECT_FALSE(dueAt(task, solarText(thirtieth, "06:00:01")));
}

TEST_F(RuleMatchTest, YearlyGregorianLeapDay) {
    CBaseClock* task =
        add(alarm(4, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")},
                      {QStringLiteral("every_month"), 2},
                      {QStringLiteral("every_day"), 29}}));
    EXPECT_TRUE(dueAt(task, "2024-02-29 08:00:00"));
    EXPECT_TRUE(dueAt(task, "2028-02-29 08:00:00"));
    // In a year without 29 February neither neighbouring day takes its place.
    EXPECT_FALSE(dueAt(task, "2023-02-28 08:00:00"));
    EXPECT_FALSE(dueAt(task, "2023-03-01 08:00:00"));
}

TEST_F(RuleMatchTest, YearlyLunarFallsDueInTheLeapMonthToo) {
    // The dates below hold only if the leap month directly follows the fourth.
    ASSERT_EQ(CCalendar::LeapMonth(2020), 4);
    CBaseClock* task =
        add(alarm(4, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")},
                      {QStringLiteral("every_month"), 4},
                      {QStringLiteral("every_day"), 15},
                      {QStringLiteral("bCalendarType"), 1}}));
    // Lunar 2020 fourth month 15th, and the same day of the leap fourth month
    // that follows it.
    SolarDate regular;
    ASSERT_EQ(CCalendar::LunarToSolar(2020, 4, 15, regular), LunarToSolarResult::Found);
    const WallTime first = WallTime::fromText(solarText(regular, "08:00:00"));
    const int monthDays = int(CCalendar::LunarMonthDays(2020, 4) & 0xFFFF);
    // The leap month starts right after the regular one ends, so adding the regular month's length
    // leads from its 15th to the leap month's 15th.
    const WallTime leap = first.addSecs(qint64(monthDays) * 86400);
    // qPrintable points into a temporary that lives only until this full expression ends, so its
    // result must not be kept in a variable.
    EXPECT_EQ(dueSeconds(task, qPrintable(first.addSecs(-1).toText()),
                         qPrintable(first.addSecs(1).toText())),
              QStringList{first.toText()});
    EXPECT_TRUE(dueAt(task, leap.toText()));
    EXPECT_FALSE(dueAt(task, first.addSecs(86400).toText()));
    EXPECT_FALSE(dueAt(task, leap.addSecs(86400).toText()));
    // Outside the lunar tables a lunar rule is never due.
    CBaseClock* early =
        add(alarm(3, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")},
                      {QStringLiteral("round_days"), QStringLiteral("0,abc,")},
                      {QStringLiteral("bCalendarType"), 1}}));
    EXPECT_FALSE(dueAt(early, "1850-01-01 08:00:00"));
}

TEST_F(RuleMatchTest, IntervalCountsWholePeriodsAfterTheStart) {
    CBaseClock* task =
        add(alarm(5, {{QStringLiteral("start_time"), QStringLiteral("2024-01-01 08:00:00")},
                      {QStringLiteral("interval_Miniter"), 90}}));
    // The start itself is not due. Periods of 90 minutes from 08:00 give 09:30 and 11:00.
    EXPECT_EQ(dueSeconds(task, "2024-01-01 07:59:00", "2024-01-01 11:00:30"),
              (QStringList{QStringLiteral("2024-01-01 09:30:00"),
                           QStringLiteral("2024-01-01 11:00:00")}));
    EXPECT_TRUE(dueAt(task, "2024-01-02 08:00:00"));  // 16 periods later

    // A start in the future: nothing before start + period.
    CBaseClock* future =
        add(alarm(5, {{QStringLiteral("start_time"), QStringLiteral("2024-01-01 12:00:00")},
                      {QStringLiteral("interval_Miniter"), 1}}));
    EXPECT_EQ(dueSeconds(future, "2024-01-01 11:58:00", "2024-01-01 12:01:00"),
              QStringList{QStringLiteral("2024-01-01 12:01:00")});
}

TEST_F(RuleMatchTest, PeriodsBelowOneMinuteAndBrokenRowsAreNeverDue) {
    // Each row spoils one thing: a period of zero, below zero or not numeric, a start that is
    // absent or unreadable, a stop_date that is null or lacks its date, and a round_type outside 0
    // to 5.
    const QVariantMap rows[] = {
        alarm(5, {{QStringLiteral("start_time"), QStringLiteral("2024-01-01 00:00:00")},
                  {QStringLiteral("interval_Miniter"), 0}}),
        alarm(5, {{QStringLiteral("start_time"), QStringLiteral("2024-01-01 00:00:00")},
                  {QStringLiteral("interval_Miniter"), -5}}),
        alarm(5, {{QStringLiteral("start_time"), QStringLiteral("2024-01-01 00:00:00")},
                  {QStringLiteral("interval_Miniter"), QStringLiteral("ten")}}),
        alarm(5, {{QStringLiteral("interval_Miniter"), 1}}),
        alarm(5, {{QStringLiteral("start_time"), QStringLiteral("soon")},
                  {QStringLiteral("interval_Miniter"), 1}}),
        alarm(0, {{QStringLiteral("stop_date"), QVariant()}}),
        alarm(1, {{QStringLiteral("stop_date"), QStringLiteral("07:30")}}),
        alarm(9, {{QStringLiteral("stop_date"), QStringLiteral("2024-01-01 00:01:00")}}),
    };
    for (const QVariantMap& row : rows) {
        CBaseClock* task = add(row);
        ASSERT_NE(task, nullptr);
        // Three minutes from the start would show a one-minute period at 00:01, 00:02 and 00:03,
        // so an empty list means the row was rejected.
        EXPECT_TRUE(dueSeconds(task, "2024-01-01 00:00:00", "2024-01-01 00:03:00").isEmpty())
            << task->GetDescription().toStdString();
    }
}

TEST_F(RuleMatchTest, PowerOffWithWarningIsDueEarly) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 4},
                            {QStringLiteral("round_type"), 0},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 23:00:00")},
                            {QStringLiteral("bringForwardWarm"), 1},
                            {QStringLiteral("poffType"), 1}});
    // One minute of warning moves the due second from 23:00:00 to 22:59:00. The range runs past
    // 23:00:00 to show that the task is not due a second time there.
    EXPECT_EQ(dueSeconds(task, "2024-01-01 22:58:00", "2024-01-01 23:00:30"),
              QStringList{QStringLiteral("2024-01-01 22:59:00")});
    EXPECT_EQ(task->lastFire().toText(), QStringLiteral("2024-01-01 22:59:00"));
}
