// Files in the shapes other calendar programs write: what maps becomes an
// alarm at the moment it reminds of, what does not is listed with its reason.
#include "ical/IcalFixture.h"

using namespace velmora::ical;

namespace {

// Adds a helper for the tests that import one item at a time and look at the columns of its row.
class ForeignCalendarTest : public IcalFixture {
protected:
    // Imports one calendar that must map to exactly one row.
    QVariantMap importOne(const QStringList& lines, const ImportOptions& options = {}) {
        const ImportReport report = import(calendar(lines), options);
        EXPECT_TRUE(report.ok) << report.summaryText().toStdString();
        EXPECT_TRUE(report.skipped.isEmpty()) << report.summaryText().toStdString();
        EXPECT_EQ(report.importedIds.size(), 1);
        // A test may call this several times and the rows pile up in the store, so the one just
        // imported is the last by ID. Without rows an empty map is returned, and the caller's
        // comparisons fail instead of reading past the end.
        const QList<QVariantMap> all = rows(store);
        return all.isEmpty() ? QVariantMap() : all.constLast();
    }
};

// One list entry holding many lines: calendar() joins entries with CR LF, so the last line here
// needs none. Summer time runs from the last Sunday in March, which is the 29th in 2026, so an
// event on 9 March is still at +0100.
const QString kBerlin = QStringLiteral(
    "BEGIN:VTIMEZONE\r\nTZID:Europe/Berlin\r\n"
    "BEGIN:DAYLIGHT\r\nTZOFFSETFROM:+0100\r\nTZOFFSETTO:+0200\r\nTZNAME:CEST\r\n"
    "DTSTART:19700329T020000\r\nRRULE:FREQ=YEARLY;BYMONTH=3;BYDAY=-1SU\r\nEND:DAYLIGHT\r\n"
    "BEGIN:STANDARD\r\nTZOFFSETFROM:+0200\r\nTZOFFSETTO:+0100\r\nTZNAME:CET\r\n"
    "DTSTART:19701025T030000\r\nRRULE:FREQ=YEARLY;BYMONTH=10;BYDAY=-1SU\r\nEND:STANDARD\r\n"
    "END:VTIMEZONE");

TEST_F(ForeignCalendarTest, AnEventWithAFifteenMinuteAlarmRingsFifteenMinutesEarly) {
    const QVariantMap row = importOne({
        s("BEGIN:VEVENT"),
        s("UID:1@example.com"),
        s("DTSTAMP:20260201T000000Z"),
        s("SUMMARY:牙医"),
        s("DESCRIPTION:带上医保卡\\, 还有病历"),
        s("DTSTART:20260310T100000"),
        s("DTEND:20260310T110000"),
        s("BEGIN:VALARM"),
        s("ACTION:DISPLAY"),
        s("DESCRIPTION:Reminder"),
        s("TRIGGER:-PT15M"),
        s("END:VALARM"),
        s("END:VEVENT"),
    });
    EXPECT_EQ(row.value(s("clock_type")).toInt(), 1);
    EXPECT_EQ(row.value(s("clock_name")).toString(), s("牙医"));
    // The C++ literal puts a backslash and a comma into the file, the iCalendar escape for a plain
    // comma. The stored text has the comma alone.
    EXPECT_EQ(row.value(s("clock_content")).toString(), s("带上医保卡, 还有病历"));
    EXPECT_EQ(row.value(s("round_type")).toInt(), 0);
    // DTSTART 10:00 less the 15 minutes of the trigger is 09:45. A one-time alarm (round_type 0)
    // keeps its full date and time in this column.
    EXPECT_EQ(row.value(s("stop_date")).toString(), s("2026-03-10 09:45:00"));
    // The event names no sound and no ringing time, so these two are the import's defaults.
    EXPECT_EQ(row.value(s("warm_voice")).toString(), s("默认提示音"));
    EXPECT_EQ(row.value(s("warm_sec")).toInt(), 60);
    EXPECT_EQ(row.value(s("bCalendarType")).toInt(), 0);
}

TEST_F(ForeignCalendarTest, AWeeklyMeetingInAnotherZoneRingsAtTheLocalTime) {
    // 09:00 in Berlin (CET) is 16:00 in Shanghai, the same Monday and Wednesday.
    QVariantMap row = importOne({
        kBerlin,
        s("BEGIN:VEVENT"),
        s("UID:2@example.com"),
        s("SUMMARY:周会"),
        s("DTSTART;TZID=Europe/Berlin:20260309T090000"),
        s("RRULE:FREQ=WEEKLY;BYDAY=MO,WE;WKST=MO"),
        s("END:VEVENT"),
    });
    EXPECT_EQ(row.value(s("round_type")).toInt(), 2);
    // Days are numbered from Sunday as 1, so Monday is 2 and Wednesday 4, each followed by a
    // comma.
    EXPECT_EQ(row.value(s("round_days")).toString(), s("2,4,"));
    // A weekly alarm needs only the time of day here; the date is the fixed 1899-12-30, not the
    // event's.
    EXPECT_EQ(row.value(s("stop_date")).toString(), s("1899-12-30 16:00:00"));

    // 20:00 on Monday in New York (from libical's own zone data) is 08:00 on
    // Tuesday in Shanghai: the days move with it.
    row = importOne({
        s("BEGIN:VEVENT"),
        s("UID:3@example.com"),
        s("SUMMARY:跨洋会议"),
        s("DTSTART;TZID=America/New_York:20260309T200000"),
        s("RRULE:FREQ=WEEKLY;BYDAY=MO,SA"),
        s("END:VEVENT"),
    });
    // Saturday evening moves too, to Sunday morning, so the number wraps from 7 to 1. The list is
    // in ascending order: Sunday 1 comes before Tuesday 3, although the rule names Monday first.
    EXPECT_EQ(row.value(s("round_days")).toString(), s("1,3,"));
    EXPECT_EQ(row.value(s("stop_date")).toString(), s("1899-12-30 08:00:00"));
}

TEST_F(ForeignCalendarTest, AnAllDayEventRingsAtTheChosenTime) {
    const QStringList event = {s("BEGIN:VEVENT"),
                               s("UID:4@example.com"),
                               s("SUMMARY:交房租"),
                               s("DTSTART;VALUE=DATE:20260320"),
                               s("DTEND;VALUE=DATE:20260321"),
                               s("END:VEVENT")};
    EXPECT_TRUE(hasAllDayItems(calendar(event)));
    // With default options an all-day event rings at 09:00 on its first day; DTEND adds nothing to
    // the row.
    EXPECT_EQ(importOne(event).value(s("stop_date")).toString(), s("2026-03-20 09:00:00"));
    ImportOptions early;
    early.allDayTime = QTime(7, 30);
    // The same UID is imported a second time, and it must again give one imported item and no
    // skipped one.
    EXPECT_EQ(importOne(event, early).value(s("stop_date")).toString(), s("2026-03-20 07:30:00"));

    // The start lies decades before the test clock. A one-time event in the past would be refused,
    // but a yearly one still has occurrences to come. The rule names neither month nor day, so
    // both are taken from DTSTART.
    const QVariantMap birthday = importOne({
        s("BEGIN:VEVENT"),
        s("UID:5@example.com"),
        s("SUMMARY:妈妈生日"),
        s("DTSTART;VALUE=DATE:19600505"),
        s("RRULE:FREQ=YEARLY"),
        s("END:VEVENT"),
    });
    EXPECT_EQ(birthday.value(s("round_type")).toInt(), 4);
    EXPECT_EQ(birthday.value(s("every_month")).toInt(), 5);
    EXPECT_EQ(birthday.value(s("every_day")).toInt(), 5);
    EXPECT_EQ(birthday.value(s("stop_date")).toString(), s("1899-12-30 09:00:00"));
}

TEST_F(ForeignCalendarTest, AToDoRingsAtItsDueTime) {
    const QVariantMap row = importOne({
        s("BEGIN:VTODO"),
        s("UID:6@example.com"),
        s("SUMMARY:交报告"),
        s("DUE:20260312T170000Z"),
        s("STATUS:NEEDS-ACTION"),
        s("END:VTODO"),
    });
    EXPECT_EQ(row.value(s("round_type")).toInt(), 0);
    // 17:00 UTC is 01:00 in Shanghai, eight hours ahead, and so already the next day.
    EXPECT_EQ(row.value(s("stop_date")).toString(), s("2026-03-13 01:00:00"));
    // An alarm at a set moment (in UTC) rings then.
    const QVariantMap reminded = importOne({
        s("BEGIN:VTODO"),
        s("SUMMARY:交报告"),
        s("DUE:20260312T170000Z"),
        s("BEGIN:VALARM"),
        s("ACTION:DISPLAY"),
        s("TRIGGER;VALUE=DATE-TIME:20260312T160000Z"),
        s("END:VALARM"),
        s("END:VTODO"),
    });
    // The alarm's own moment wins over DUE: 16:00 UTC is midnight at the start of 13 March.
    EXPECT_EQ(reminded.value(s("stop_date")).toString(), s("2026-03-13 00:00:00"));
    // A due time with a time of day does not count as all-day, so there is no ringing time to
    // choose for it.
    EXPECT_FALSE(hasAllDayItems(
        calendar({s("BEGIN:VTODO"), s("SUMMARY:x"), s("DUE:20260312T170000Z"), s("END:VTODO")})));
}

TEST_F(ForeignCalendarTest, RulesThatMapBecomeTheProgramsRules) {
    // Each rule starts on Tuesday 2026-03-10 at 08:00, which fills in what the rule leaves out:
    // plain WEEKLY gives day 3 (Tuesday), plain MONTHLY gives the 10th. Intervals are kept in
    // minutes, so 2 days are 2 * 1440 = 2880 and 2 weeks are 14 * 1440 = 20160. For an interval
    // start_time lies one interval before the first ring: 08:00 less 3 hours is 05:00. COUNT=1
    // leaves a single occurrence, so it becomes a one-time alarm.
    const struct {
        const char* rule;
        int roundType;
        const char* column;
        QVariant value;
    } cases[] = {
        {"FREQ=DAILY", 1, "stop_date", s("1899-12-30 08:00:00")},
        {"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR", 2, "round_days", s("2,3,4,5,6,")},
        {"FREQ=DAILY;INTERVAL=2", 5, "interval_Miniter", 2880},
        {"FREQ=HOURLY;INTERVAL=3", 5, "start_time", s("2026-03-10 05:00:00")},
        {"FREQ=WEEKLY", 2, "round_days", s("3,")},
        {"FREQ=WEEKLY;INTERVAL=2", 5, "interval_Miniter", 20160},
        {"FREQ=MONTHLY", 3, "round_days", s("10,")},
        {"FREQ=MONTHLY;BYMONTHDAY=1,10,31", 3, "round_days", s("1,10,31,")},
        {"FREQ=YEARLY;BYMONTH=12;BYMONTHDAY=24", 4, "every_month", 12},
        {"FREQ=DAILY;COUNT=1", 0, "stop_date", s("2026-03-10 08:00:00")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rule);
        const QVariantMap row = importOne({
            s("BEGIN:VEVENT"),
            s("UID:r@example.com"),
            s("SUMMARY:规则"),
            s("DTSTART:20260310T080000"),
            s("RRULE:") + s(c.rule),
            s("END:VEVENT"),
        });
        EXPECT_EQ(row.value(s("round_type")).toInt(), c.roundType);
        // Only the column that tells most about the rule is compared, so a new case has to name
        // its own.
        EXPECT_EQ(row.value(s(c.column)), c.value);
    }
}

TEST_F(ForeignCalendarTest, WhatCannotMapIsListedAndTheRestImported) {
    const struct {
        QStringList lines;
        const char* reason;
    } cases[] = {
        {{s("RRULE:FREQ=MONTHLY;BYDAY=MO,TU;BYSETPOS=-1")}, "BYSETPOS"},
        {{s("RRULE:FREQ=WEEKLY;COUNT=5")}, "COUNT=5"},
        {{s("RRULE:FREQ=WEEKLY;UNTIL=20260401T000000Z")}, "UNTIL"},
        {{s("RRULE:FREQ=WEEKLY"), s("EXDATE:20260317T080000")}, "EXDATE"},
        {{s("RRULE:FREQ=MONTHLY;BYDAY=1MO")}, "第几个星期几"},
        {{s("RRULE:FREQ=MONTHLY;BYMONTHDAY=-1")}, "月末"},
        {{s("RRULE:FREQ=MONTHLY;INTERVAL=3")}, "每隔3个月"},
        {{s("RDATE:20260320T080000")}, "RDATE"},
        {{s("STATUS:CANCELLED")}, "已取消"},
    };
    // The items go into one file in the order of the expected reasons: the nine table cases, five
    // more that fail for other reasons, and last the one that can be imported. The checks below go
    // by position, so a new item needs its reason at the same place.
    QStringList lines;
    for (const auto& c : cases) {
        lines << s("BEGIN:VEVENT") << s("SUMMARY:跳过") << s("DTSTART:20260310T080000") << c.lines
              << s("END:VEVENT");
    }
    // A month before the fixture's clock, and without a rule that would bring it back.
    lines << s("BEGIN:VEVENT") << s("SUMMARY:过去的") << s("DTSTART:20260201T080000")
          << s("END:VEVENT");
    // A zone with no VTIMEZONE in the file and no entry in the known zones. The item is refused,
    // not read as local time.
    lines << s("BEGIN:VEVENT") << s("SUMMARY:外星时区")
          << s("DTSTART;TZID=Mars/Olympus:20260310T080000") << s("END:VEVENT");
    lines << s("BEGIN:VTODO") << s("SUMMARY:没有期限") << s("END:VTODO");
    lines << s("BEGIN:VJOURNAL") << s("SUMMARY:日记") << s("END:VJOURNAL");
    // No SUMMARY, so the report has no title to call it by; the last check on the skipped list
    // relies on that.
    lines << s("BEGIN:VEVENT") << s("DTSTART:20260310T080000") << s("END:VEVENT");
    lines << s("BEGIN:VEVENT") << s("SUMMARY:能导入") << s("DTSTART:20260310T080000")
          << s("END:VEVENT");

    const ImportReport report = import(calendar(lines));
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    EXPECT_EQ(report.importedIds.size(), 1);
    const QStringList reasons = {s("时间不能早于当前"), s("未知的时区 Mars/Olympus"),
                                 s("没有截止时间"), s("不是日程或待办事项"), s("没有标题")};
    // Fatal, because the loop below indexes the reasons by position: 9 cases and 5 others make 14.
    ASSERT_EQ(report.skipped.size(), qsizetype(std::size(cases)) + reasons.size());
    for (qsizetype i = 0; i < report.skipped.size(); ++i) {
        const QString reason =
            i < qsizetype(std::size(cases)) ? s(cases[i].reason) : reasons.at(i - std::size(cases));
        EXPECT_TRUE(report.skipped.at(i).contains(reason)) << report.skipped.at(i).toStdString();
    }
    EXPECT_TRUE(report.skipped.constFirst().startsWith(s("「跳过」：")));
    // An item without a title is named by its place in the file. It is the 14th, after nine table
    // cases and four others.
    EXPECT_TRUE(report.skipped.constLast().startsWith(s("第14项：")));
    EXPECT_EQ(rows(store).constFirst().value(s("clock_name")).toString(), s("能导入"));
    const QString summary = report.summaryText();
    EXPECT_TRUE(summary.startsWith(s("已导入 1 个任务。其中闹钟 1 个。\n以下 14 项没有导入：\n")))
        << summary.toStdString();
}

}  // namespace
