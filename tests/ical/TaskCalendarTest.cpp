// Export and import of the program's own tasks: every kind and rule comes
// back as the same row.
#include <QDir>
#include <QFile>
#include <QSqlQuery>

#include "ical/IcalFixture.h"

using namespace velmora::ical;

namespace {

// One case of the round trip: columns maps column names of the Clocks table to the values
// inserted, and name goes into the trace when a column comes back different.
struct RoundTrip {
    const char* name;
    QVariantMap columns;
};

// Builds a full alarm row (clock_type 1) around a rule. The title and text carry a comma, a
// semicolon, a line break and a tab, characters that iCalendar text has to escape or carry through
// unchanged.
QVariantMap alarm(QVariantMap rule) {
    QVariantMap row = {{s("clock_type"), 1},
                       {s("clock_name"), s("起床，吃药; 出门")},
                       {s("bCalendarType"), 0},
                       {s("clock_content"), s("第一行\n第二行\t带制表符")},
                       {s("warm_voice"), s("默认提示音")},
                       {s("warm_sec"), 60}};
    // Inserting a map replaces the keys both maps have, so a rule's value wins over a default
    // above.
    row.insert(rule);
    return row;
}

// Works on its own copy of the row, so the shared constants below stay as they are. Changes win
// over the row's values, and nested calls apply from the inside out.
QVariantMap with(QVariantMap row, const QVariantMap& changes) {
    row.insert(changes);
    return row;
}

// For a one-time task stop_date is the whole moment. In the daily, weekly, monthly and yearly
// rules below its date is the placeholder 1899-12-30 and the time of day is what counts: 08:00:00
// is exported as T080000 on a 2026 date.
const QVariantMap kOnce = {{s("round_type"), 0}, {s("stop_date"), s("2026-03-02 07:30:00")}};
const QVariantMap kDaily = {{s("round_type"), 1}, {s("stop_date"), s("1899-12-30 06:45:10")}};
// Day 1 is Sunday, so 1,2,4,7 stands for Sunday, Monday, Wednesday and Saturday. The list ends
// with a comma.
const QVariantMap kWeekly = {{s("round_type"), 2},
                             {s("stop_date"), s("1899-12-30 08:00:00")},
                             {s("round_days"), s("1,2,4,7,")}};
const QVariantMap kMonthly = {{s("round_type"), 3},
                              {s("stop_date"), s("1899-12-30 12:00:00")},
                              {s("round_days"), s("1,15,31,")}};
const QVariantMap kYearly = {{s("round_type"), 4},
                             {s("stop_date"), s("1899-12-30 09:30:00")},
                             {s("every_month"), 2},
                             {s("every_day"), 29}};
// Counted in minutes from start_time: 1530 minutes are 25 hours 30 minutes, so the first ring is
// 2026-03-01 09:30:05, seconds kept.
const QVariantMap kInterval = {{s("round_type"), 5},
                               {s("start_time"), s("2026-02-28 08:00:05")},
                               {s("interval_Miniter"), 1530}};

// A sound file in the home folder (the test's own), where an imported
// task's sound may stay.
QString homeSound(const char* name) {
    // The file is left empty, as only its place matters here. Repeated calls make the same file
    // again, which roundTrips() relies on because the test calls it more than once.
    const QString folder = QDir::homePath() + s("/音乐");
    QDir().mkpath(folder);
    QFile file(folder + u'/' + s(name));
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so work
    // only in void functions.
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    return file.fileName();
}

// Builds the rows from three bases (alarm, program, power-off) joined with the rules above, plus a
// countdown. The order matters: the test matches rows to these entries by index when it names a
// failing one.
QList<RoundTrip> roundTrips() {
    // The path holds a space, a semicolon, a comma, a backslash and a literal %20. It must come
    // back character for character, so neither text escaping nor percent decoding may alter it.
    const QVariantMap program = {{s("clock_type"), 2},
                                 {s("clock_name"), s("备份")},
                                 {s("bCalendarType"), 0},
                                 {s("appPath"), s("/opt/备份 工具/run;a,b\\c %20.sh")}};
    const QVariantMap powerOff = {{s("clock_type"), 4},
                                  {s("clock_name"), s("下班关机")},
                                  {s("bCalendarType"), 0},
                                  {s("clock_content"), s("")},
                                  {s("warm_voice"), homeSound("铃声 1.mp3")},
                                  {s("bringForwardWarm"), 1},
                                  {s("poffType"), 2}};
    // Several entries sit on a limit: 86400 minutes are exactly 60 days, 2147483647 is the largest
    // 32-bit int, and the lunar monthly rule uses day 30 where the Gregorian one uses 31, since a
    // lunar month has at most 30 days.
    return {
        {"alarm once", alarm(kOnce)},
        // Found by fuzzing: DTSTART holds no year after 3000.
        {"alarm once after the year 3000",
         with(alarm(kOnce), {{s("stop_date"), s("4052-06-24 16:00:00")}})},
        {"alarm once on the lunar calendar", with(alarm(kOnce), {{s("bCalendarType"), 1}})},
        {"alarm daily, own sound, window only",
         with(alarm(kDaily), {{s("warm_voice"), homeSound("早上.wav")}, {s("warm_sec"), -1}})},
        {"alarm weekly, text with CR LF",
         with(alarm(kWeekly), {{s("clock_content"), s("回车\r\n换行\x01")}, {s("warm_sec"), 0}})},
        {"alarm monthly", alarm(kMonthly)},
        {"alarm monthly lunar",
         with(alarm(kMonthly), {{s("bCalendarType"), 1}, {s("round_days"), s("1,15,30,")}})},
        {"alarm yearly 29 February", alarm(kYearly)},
        {"alarm yearly lunar",
         with(alarm(kYearly),
              {{s("bCalendarType"), 1}, {s("every_month"), 8}, {s("every_day"), 15}})},
        {"alarm interval", alarm(kInterval)},
        {"alarm interval of 60 days", with(alarm(kInterval), {{s("interval_Miniter"), 86400}})},
        {"alarm interval of the longest period",
         with(alarm(kInterval), {{s("interval_Miniter"), 2147483647}})},
        {"alarm with empty content", with(alarm(kDaily), {{s("clock_content"), s("")}})},
        {"program once", with(program, kOnce)},
        {"program weekly", with(program, kWeekly)},
        {"program interval", with(program, kInterval)},
        {"power-off weekly with warning", with(powerOff, kWeekly)},
        {"power-off once log off without warning",
         with(
             with(powerOff, kOnce),
             {{s("bringForwardWarm"), 0}, {s("poffType"), 3}, {s("warm_voice"), s("默认提示音")}})},
        {"power-off yearly shut down", with(with(powerOff, kYearly), {{s("poffType"), 1}})},
        {"countdown",
         {{s("clock_type"), 5},
          {s("clock_name"), s("泡面")},
          {s("round_type"), 0},
          {s("start_time"), s("2026-03-01 09:58:00")},
          {s("stop_date"), s("2026-03-01 10:03:00")}}},
    };
}

class TaskCalendarTest : public IcalFixture {
protected:
    // An empty ID list asks for the tasks that are not done yet. The fixture's clock stands in for
    // the current time, which keeps the exported dates the same on every run.
    QByteArray exportAll() {
        QByteArray out;
        QString error;
        EXPECT_TRUE(exportTasks(store, {}, &out, &error, clock)) << error.toStdString();
        return out;
    }
};

// Exports from one store and imports into a second, empty one, so a row found there can only have
// come from the file.
TEST_F(TaskCalendarTest, EveryKindAndRuleComesBackAsTheSameRow) {
    for (const RoundTrip& trip : roundTrips()) {
        insertClockRow(store.connection(), trip.columns);
    }
    // Done tasks are not exported.
    insertClockRow(store.connection(), with(alarm(kDaily), {{s("state"), 1}}));
    const QByteArray file = exportAll();

    QTemporaryDir otherDir;
    ClockStore other;
    ASSERT_TRUE(other.OpenDatabase(otherDir.path()));
    ImportOptions options;
    // The set holds program tasks, and the test expects nothing to be skipped, so they have to be
    // allowed.
    options.allowPrograms = true;
    const ImportReport report = importTasks(other, file, options, clock);
    ASSERT_TRUE(report.ok) << report.summaryText().toStdString();
    EXPECT_TRUE(report.skipped.isEmpty()) << report.summaryText().toStdString();
    // The sounds in the home folder exist, because homeSound() made them, so none may be swapped
    // for another.
    EXPECT_EQ(report.soundsReplaced, 0);

    QList<QVariantMap> expected = rows(store);
    // The done task went in last and is not in the file, so it is dropped from the expected rows
    // too.
    expected.removeLast();
    const QList<QVariantMap> imported = rows(other);
    // Must stop the test when it fails, as the loop below indexes both lists with the same i.
    ASSERT_EQ(imported.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(roundTrips().at(i).name);
        // Goes through the stored row's columns. One that the import lost reads as an invalid
        // value and fails under its own name.
        for (auto it = expected.at(i).begin(); it != expected.at(i).end(); ++it) {
            EXPECT_EQ(imported.at(i).value(it.key()), it.value()) << it.key().toStdString();
        }
    }
    // The new IDs, in file order, name the new rows.
    QSqlQuery q(other.connection());
    ASSERT_TRUE(q.exec(s("select ID from Clocks order by ID")));
    for (int id : report.importedIds) {
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), id);
    }
}

TEST_F(TaskCalendarTest, OtherProgramsSeeTheGregorianOccurrences) {
    // Each case pairs a row with lines its event must contain. The yearly one starts in 2028, the
    // first leap year from 2026 on. An interval of 86400 minutes does not fit in 16 bits, so it is
    // written as 1440 hours.
    const QList<std::pair<QVariantMap, QStringList>> cases = {
        {alarm(kOnce), {s("DTSTART:20260302T073000")}},
        {alarm(kWeekly), {s("DTSTART:20260301T080000"), s("RRULE:FREQ=WEEKLY;BYDAY=MO,WE,SA,SU")}},
        {alarm(kMonthly),
         {s("DTSTART:20260301T120000"), s("RRULE:FREQ=MONTHLY;BYMONTHDAY=1,15,31")}},
        {alarm(kYearly),
         {s("DTSTART:20280229T093000"), s("RRULE:FREQ=YEARLY;BYMONTHDAY=29;BYMONTH=2")}},
        // 中秋 2026 is 25 September; lunar rules carry no RRULE.
        {with(alarm(kYearly),
              {{s("bCalendarType"), 1}, {s("every_month"), 8}, {s("every_day"), 15}}),
         {s("DTSTART:20260925T093000"), s("X-VELMORA-YEARDAY:8-15"),
          s("X-VELMORA-CALENDAR:LUNAR")}},
        // The rule first rings one period after its start.
        {alarm(kInterval), {s("DTSTART:20260301T093005"), s("RRULE:FREQ=MINUTELY;INTERVAL=1530")}},
        // libical holds INTERVAL in 16 bits.
        {with(alarm(kInterval), {{s("interval_Miniter"), 86400}}),
         {s("RRULE:FREQ=HOURLY;INTERVAL=1440")}},
    };
    for (const auto& [columns, lines] : cases) {
        // Leaves one row in the store per case, so a line cannot be found in an earlier case's
        // event.
        QSqlQuery(store.connection()).exec(s("delete from Clocks"));
        insertClockRow(store.connection(), columns);
        const QString text = QString::fromUtf8(exportAll());
        for (const QString& line : lines) {
            // The line break pins the end of the value: INTERVAL=1440 would not match
            // INTERVAL=14400.
            EXPECT_TRUE(text.contains(line + s("\r\n"))) << text.toStdString();
        }
        EXPECT_TRUE(text.contains(s("BEGIN:VALARM\r\nACTION:DISPLAY\r\n")));
        // A repeat rule is there exactly when the task is Gregorian and repeats; round_type 0 is
        // the one-time task.
        EXPECT_EQ(text.contains(s("RRULE")), columns.value(s("bCalendarType")).toInt() == 0 &&
                                                 columns.value(s("round_type")).toInt() != 0);
    }
}

// Both alarms are exported, but the one with the default sound gets no audio part. The chosen path
// becomes a file URL with its UTF-8 bytes percent-encoded: 音 gives %E9%9F%B3 and the space %20.
TEST_F(TaskCalendarTest, AnAudioAlarmOnlyForAChosenSound) {
    insertClockRow(store.connection(), alarm(kDaily));
    insertClockRow(store.connection(),
                   with(alarm(kDaily), {{s("warm_voice"), s("/音乐/a b.wav")}}));
    const QString text = QString::fromUtf8(exportAll());
    EXPECT_EQ(text.count(s("ACTION:AUDIO")), 1);
    EXPECT_TRUE(text.contains(s("ATTACH:file:///%E9%9F%B3%E4%B9%90/a%20b.wav")))
        << text.toStdString();
}

TEST_F(TaskCalendarTest, NamedTasksAreExportedInTheOrderGiven) {
    const int a = insertClockRow(store.connection(), alarm(kDaily));
    // This task is done, yet naming its ID exports it; the empty list would leave it out.
    const int b = insertClockRow(store.connection(), with(alarm(kOnce), {{s("state"), 1}}));
    QByteArray out;
    QString error;
    ASSERT_TRUE(exportTasks(store, {b, a}, &out, &error, clock));
    const QString text = QString::fromUtf8(out);
    EXPECT_LT(text.indexOf(s("UID:velmora-alarmdesk-%1").arg(b)),
              text.indexOf(s("UID:velmora-alarmdesk-%1").arg(a)));

    // One unknown ID fails the whole export, although the other exists, and the error names the
    // ID.
    EXPECT_FALSE(exportTasks(store, {a, 999}, &out, &error, clock));
    EXPECT_TRUE(error.contains(s("999"))) << error.toStdString();
}

// The rows go straight into the table and are exported as they are; it is the import that refuses
// them, with a reason for each.
TEST_F(TaskCalendarTest, RowsAnEditorWouldRefuseAreListedAndLeftOut) {
    const struct {
        QVariantMap columns;
        const char* reason;
    } cases[] = {
        {with(alarm(kOnce), {{s("stop_date"), s("2026-03-01 09:59:59")}}), "时间不能早于当前"},
        {with(alarm(kDaily), {{s("clock_name"), s("")}}), "没有标题"},
        {{{s("clock_type"), 5},
          {s("clock_name"), s("过期倒计时")},
          {s("round_type"), 0},
          {s("start_time"), s("2026-03-01 09:00:00")},
          {s("stop_date"), s("2026-03-01 09:30:00")}},
         "时间不能早于当前"},
        {with(alarm(kInterval), {{s("interval_Miniter"), 0}}), "间隔时间不能小于1分钟"},
        {with(alarm(kWeekly), {{s("round_days"), s("8,")}}), "每周的日子无效"},
        {with(alarm(kDaily), {{s("warm_sec"), 45}}), "响铃时长无效"},
        {{{s("clock_type"), 2},
          {s("clock_name"), s("空")},
          {s("round_type"), 1},
          {s("stop_date"), s("1899-12-30 08:00:00")}},
         "没有目标程序"},
    };
    for (const auto& c : cases) {
        insertClockRow(store.connection(), c.columns);
    }
    const QByteArray file = exportAll();
    QSqlQuery(store.connection()).exec(s("delete from Clocks"));

    const ImportReport report = import(file);
    // Refused rows do not make the import fail: ok stays true with no ID imported.
    ASSERT_TRUE(report.ok);
    EXPECT_TRUE(report.importedIds.isEmpty());
    // Guards the index into cases below. Reasons come in file order, so entry i belongs to case i.
    ASSERT_EQ(report.skipped.size(), qsizetype(std::size(cases)));
    for (qsizetype i = 0; i < report.skipped.size(); ++i) {
        EXPECT_TRUE(report.skipped.at(i).contains(s(cases[i].reason)))
            << report.skipped.at(i).toStdString();
    }
    EXPECT_EQ(rowCount(store), 0);
}

TEST_F(TaskCalendarTest, NewIdsNearTheEndOfTheRangeAreNumberedAsAnEditorsRows) {
    insertClockRow(store.connection(), alarm(kDaily));
    insertClockRow(store.connection(), alarm(kWeekly));
    insertClockRow(store.connection(), alarm(kMonthly));
    const QByteArray file = exportAll();
    QSqlQuery(store.connection()).exec(s("delete from Clocks"));
    // The highest ID plus one is 2147483647, the last an int can hold; the next would be
    // 2147483648. The emptied table leaves 1 and 2 free.
    insertClockRow(store.connection(),
                   with(alarm(kDaily), {{s("ID"), 2147483646}, {s("state"), 1}}));

    const ImportReport report = import(file);
    ASSERT_TRUE(report.ok) << report.error.toStdString();
    // SQLite numbers the first; RecordSet then takes the lowest free IDs.
    EXPECT_EQ(report.importedIds, (QList<int>{2147483647, 1, 2}));
    EXPECT_EQ(rowCount(store), 4);
}

TEST_F(TaskCalendarTest, AFailedWriteLeavesNothingImported) {
    insertClockRow(store.connection(), alarm(kDaily));
    insertClockRow(store.connection(), with(alarm(kDaily), {{s("clock_name"), s("坏")}}));
    insertClockRow(store.connection(), alarm(kWeekly));
    const QByteArray file = exportAll();
    // Made after the rows were inserted, or it would have refused the second one. The abort undoes
    // just its own statement, so removing the first imported row is up to the import.
    ASSERT_TRUE(
        QSqlQuery(store.connection())
            .exec(s("create trigger refuse before insert on Clocks when new.clock_name = '坏'"
                    " begin select raise(abort, 'refused'); end")));

    const ImportReport report = import(file);
    EXPECT_FALSE(report.ok);
    EXPECT_TRUE(report.error.contains(s("refused"))) << report.error.toStdString();
    EXPECT_TRUE(report.importedIds.isEmpty());
    // The three original rows were never deleted, so three means nothing was added.
    EXPECT_EQ(rowCount(store), 3);
    EXPECT_TRUE(report.summaryText().contains(s("没有导入任何任务")));
}

}  // namespace
