#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>

#include "EngineFixture.h"
#include "alarmdesk/engine/DesktopTaskActions.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/engine/TickThread.h"

namespace {

QVariantMap row(int clockType, int roundType, const char* stop, QVariantMap more = {}) {
    more.insert(QStringLiteral("clock_type"), clockType);
    more.insert(QStringLiteral("round_type"), roundType);
    more.insert(QStringLiteral("clock_name"), QStringLiteral("任务"));
    more.insert(QStringLiteral("stop_date"), QString::fromLatin1(stop));
    return more;
}

QVariantMap interval(int clockType, const char* start, int minutes) {
    return {{QStringLiteral("clock_type"), clockType},
            {QStringLiteral("round_type"), TaskCodes::kInterval},
            {QStringLiteral("start_time"), QString::fromLatin1(start)},
            {QStringLiteral("interval_Miniter"), minutes}};
}

QVariantMap warned(QVariantMap columns, int minutes) {
    columns.insert(QStringLiteral("bringForwardWarm"), minutes);
    columns.insert(QStringLiteral("poffType"), TaskCodes::kShutDown);
    return columns;
}

// The scheduler passing before and after a stretch of skipped time (sleep,
// clock set forward), driven pass by pass with the hand-set clock. Programs
// and power-offs are recorded, never carried out.
class SkippedTimeTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        manager.setActions(&actions);
        QObject::connect(&manager, &CClockManager::taskDue, &manager, [this](int id) {
            const CBaseClock* task = manager.FindById(id);
            rung << QStringLiteral("%1+%2").arg(id).arg(task ? task->lateSeconds() : -1);
        });
    }

    void passes(std::initializer_list<const char*> moments) {
        for (const char* moment : moments) {
            clock.set(at(moment));
            tick.Pass(at(moment));
        }
    }

    QList<int> lostIds() {
        QList<int> ids;
        for (const auto& task : manager.LostTasks()) {
            ids << task->id();
        }
        return ids;
    }

    QStringList occurrences() {
        QStringList texts;
        for (const auto& entry : manager.MissedOccurrences()) {
            texts << QStringLiteral("%1 %2").arg(entry.taskId).arg(entry.schedule);
        }
        return texts;
    }

    QStringList launched;
    QStringList poweredOff;
    struct Recorder final : TaskActions {
        explicit Recorder(SkippedTimeTest& t) : test(t) {}
        void OpenProgram(const QString& path) override { test.launched << path; }
        void PowerOff(int type) override { test.poweredOff << QString::number(type); }
        SkippedTimeTest& test;
    } actions{*this};
    TickThread tick{manager};
    QStringList rung;  // "ID+seconds late"
};

// What becomes of one task due in a gap, by kind and rule; the computer
// sleeps after 05:59:59 and the pass after resume reads `resume`.
struct GapCase {
    const char* name;
    QVariantMap columns;
    const char* resume;
    enum Outcome { Rings, Lost, Occurrence, Nothing } outcome;
    qint64 lateSeconds;    // Rings: how late; Occurrence: unused
    const char* shownDue;  // Occurrence: the due moment listed
};

void PrintTo(const GapCase& c, std::ostream* os) {
    *os << c.name;
}

class GapCaseTest : public SkippedTimeTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(GapCaseTest, IsHandledOnceAsItsKindRequires) {
    const GapCase& c = GetParam();
    const int id = add(c.columns)->id();
    QSignalSpy found(&manager, &CClockManager::missedTasksFound);
    QSignalSpy completed(&manager, &CClockManager::taskCompleted);
    passes({"2024-03-01 05:59:59", c.resume});
    // The same gap again (a resume report after the jump was seen) and the
    // seconds after it change nothing.
    tick.Pass(at(c.resume));
    clock.advance(1);
    tick.Pass(clock.now());

    EXPECT_TRUE(launched.isEmpty());
    EXPECT_TRUE(poweredOff.isEmpty());
    switch (c.outcome) {
        case GapCase::Rings:
            EXPECT_EQ(rung, QStringList{QStringLiteral("%1+%2").arg(id).arg(c.lateSeconds)});
            EXPECT_NE(manager.FindById(id), nullptr);  // until the user finishes it
            EXPECT_TRUE(lostIds().isEmpty());
            EXPECT_EQ(found.count(), 0);
            break;
        case GapCase::Lost:
            EXPECT_TRUE(rung.isEmpty());
            EXPECT_EQ(manager.FindById(id), nullptr);
            EXPECT_EQ(lostIds(), QList<int>{id});
            EXPECT_EQ(column(id, QStringLiteral("state")).toInt(), 0);  // until read
            ASSERT_EQ(completed.count(), 1);  // its rows leave the task lists
            EXPECT_EQ(completed.at(0).at(0).toInt(), id);
            EXPECT_EQ(found.count(), 1);
            break;
        case GapCase::Occurrence:
            EXPECT_TRUE(rung.isEmpty());
            EXPECT_NE(manager.FindById(id), nullptr);
            EXPECT_EQ(
                occurrences(),
                QStringList{QStringLiteral("%1 %2").arg(id).arg(QString::fromUtf8(c.shownDue))});
            EXPECT_EQ(found.count(), 1);
            break;
        case GapCase::Nothing:
            EXPECT_TRUE(rung.isEmpty());
            EXPECT_TRUE(lostIds().isEmpty());
            EXPECT_TRUE(occurrences().isEmpty());
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, GapCaseTest,
    ::testing::Values(
        GapCase{"OneTimeAlarm", row(1, 0, "2024-03-01 07:00:00"), "2024-03-01 07:20:00",
                GapCase::Rings, 1200, ""},
        GapCase{"OneTimeCountdown", row(5, 0, "2024-03-01 07:00:00"), "2024-03-01 07:00:30",
                GapCase::Rings, 30, ""},
        GapCase{"DailyAlarm", row(1, 1, "2020-01-01 07:00:00"), "2024-03-01 09:00:00",
                GapCase::Rings, 7200, ""},
        // Asleep for ten hours: rings once, for its latest minute.
        GapCase{"EveryMinuteAlarm", interval(1, "2024-01-01 00:00:00", 1), "2024-03-01 16:00:30",
                GapCase::Rings, 30, ""},
        GapCase{"OneTimeAlarmThirteenHoursLate", row(1, 0, "2024-03-01 07:00:00"),
                "2024-03-01 20:00:01", GapCase::Lost, 0, ""},
        GapCase{"OneTimeProgram", row(2, 0, "2024-03-01 07:00:00"), "2024-03-01 07:00:10",
                GapCase::Lost, 0, ""},
        GapCase{"OneTimePowerOff", warned(row(4, 0, "2024-03-01 07:00:00"), 0),
                "2024-03-01 07:00:10", GapCase::Lost, 0, ""},
        // Its warning fell in the gap, its moment did not: still never late.
        GapCase{"WarnedOneTimePowerOff", warned(row(4, 0, "2024-03-01 07:00:00"), 1),
                "2024-03-01 06:59:30", GapCase::Lost, 0, ""},
        GapCase{"DailyProgram", row(2, 1, "2020-01-01 07:00:00"), "2024-03-02 09:00:00",
                GapCase::Occurrence, 0, "[每天]2024-03-02 07:00:00"},
        GapCase{"WarnedWeeklyPowerOff",
                warned(row(4, 2, "2020-01-01 07:00:00",
                           {{QStringLiteral("round_days"), QStringLiteral("1,")}}),
                       5),
                "2024-03-12 00:00:00", GapCase::Occurrence, 0, "[每周]2024-03-10 07:00:00"},
        GapCase{"DailyAlarmThirteenHoursLate", row(1, 1, "2020-01-01 07:00:00"),
                "2024-03-01 20:00:01", GapCase::Occurrence, 0, "[每天]2024-03-01 07:00:00"},
        // Due in the gap and again in the second the pass reads: rings once,
        // on time.
        GapCase{"EveryMinuteAlarmDueAtResume", interval(1, "2024-01-01 00:00:00", 1),
                "2024-03-01 16:00:00", GapCase::Rings, 0, ""},
        // Due in the second the pass reads: on time, not late.
        GapCase{"DueAtResume", row(1, 0, "2024-03-01 07:00:00"), "2024-03-01 07:00:00",
                GapCase::Rings, 0, ""},
        GapCase{"DueBeforeTheSleep", row(1, 0, "2024-03-01 05:59:58"), "2024-03-01 09:00:00",
                GapCase::Nothing, 0, ""},
        GapCase{"DueAfterTheResume", row(1, 0, "2024-03-01 09:00:05"), "2024-03-01 09:00:00",
                GapCase::Nothing, 0, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Every task of a gap in due order, whatever the order of the list.
TEST_F(SkippedTimeTest, AGapIsHandledInDueOrder) {
    const int third = add(row(1, 0, "2024-03-01 08:00:00"))->id();
    const int first = add(row(1, 1, "2020-01-01 06:30:00"))->id();
    const int program = add(row(2, 0, "2024-03-01 06:45:00"))->id();
    const int second = add(row(5, 0, "2024-03-01 07:15:00"))->id();
    passes({"2024-03-01 06:00:00", "2024-03-01 09:00:00"});
    EXPECT_EQ(rung, (QStringList{QStringLiteral("%1+9000").arg(first),
                                 QStringLiteral("%1+6300").arg(second),
                                 QStringLiteral("%1+3600").arg(third)}));
    EXPECT_EQ(lostIds(), QList<int>{program});
}

// A late alarm postponed by five minutes falls due five minutes after the
// click, not five minutes after its missed moment.
TEST_F(SkippedTimeTest, ALateAlarmPostponesFromNow) {
    const int id = add(row(1, 0, "2024-03-01 07:00:00"))->id();
    passes({"2024-03-01 06:00:00", "2024-03-01 07:20:00", "2024-03-01 07:20:01",
            "2024-03-01 07:20:02"});
    ASSERT_EQ(rung.size(), 1);
    ASSERT_TRUE(manager.DelayById(id, 5));
    rung.clear();
    for (const char* moment :
         {"2024-03-01 07:25:01", "2024-03-01 07:25:02", "2024-03-01 07:25:03"}) {
        passes({moment});
    }
    EXPECT_EQ(rung, QStringList{QStringLiteral("%1+0").arg(id)});
}

// A clock set back makes the scheduler evaluate seconds again, but what a
// task handled there (rang, rang late, listed as missed) is not handled a
// second time; later occurrences are. `moments` are the passes in order, the
// clock following; "+N" after a moment postpones the task by N minutes first.
struct SetBackCase {
    const char* name;
    QVariantMap columns;
    std::vector<const char*> moments;
    std::vector<const char*> rungAt;  // the clock when each reminder came
    std::vector<const char*> ranAt;   // the clock when the program ran
};

void PrintTo(const SetBackCase& c, std::ostream* os) {
    *os << c.name;
}

class SetBackTest : public SkippedTimeTest, public ::testing::WithParamInterface<SetBackCase> {
protected:
    void SetUp() override {
        SkippedTimeTest::SetUp();
        QObject::connect(&manager, &CClockManager::taskDue, &manager,
                         [this] { rungAt << clock.wallNow().toText(); });
    }
    QStringList rungAt;
};

QStringList textsOf(const std::vector<const char*>& items) {
    QStringList list;
    for (const char* item : items) {
        list << QString::fromLatin1(item);
    }
    return list;
}

TEST_P(SetBackTest, HandlesEachOccurrenceOnce) {
    const SetBackCase& c = GetParam();
    const int id = add(c.columns)->id();
    QStringList ranAt;
    for (const char* moment : c.moments) {
        const QString text = QString::fromLatin1(moment);
        if (text.startsWith(u'+')) {
            ASSERT_TRUE(manager.DelayById(id, text.mid(1).toInt()));
            continue;
        }
        const qsizetype runs = launched.size();
        passes({moment});
        if (launched.size() > runs) {
            ranAt << text;
        }
    }
    EXPECT_EQ(rungAt, textsOf(c.rungAt));
    EXPECT_EQ(ranAt, textsOf(c.ranAt));
}

INSTANTIATE_TEST_SUITE_P(
    Scheduler, SetBackTest,
    ::testing::Values(
        SetBackCase{"DailyAlarmBack40Seconds",
                    row(1, 1, "2020-01-01 07:00:00"),
                    {"2024-03-01 06:59:59", "2024-03-01 07:00:00", "2024-03-01 07:00:10",
                     "2024-03-01 06:59:30", "2024-03-01 06:59:59", "2024-03-01 07:00:00",
                     "2024-03-01 07:00:01", "2024-03-02 06:59:59", "2024-03-02 07:00:00"},
                    {"2024-03-01 07:00:00", "2024-03-02 07:00:00"},
                    {}},
        // Set back, then asleep past the moment: no late ring for it either.
        SetBackCase{"DailyAlarmBackOneHourThenAsleep",
                    row(1, 1, "2020-01-01 07:00:00"),
                    {"2024-03-01 07:00:00", "2024-03-01 07:00:01", "2024-03-01 06:00:01",
                     "2024-03-01 06:59:59", "2024-03-01 07:00:00", "2024-03-01 07:00:01",
                     "2024-03-01 06:00:00", "2024-03-01 07:30:00"},
                    {"2024-03-01 07:00:00"},
                    {}},
        // A late wake-up still evaluates each skipped second on time.
        SetBackCase{"ShortDelaysAfterASetBack",
                    row(1, 1, "2020-01-01 07:00:00"),
                    {"2024-03-01 07:00:00", "2024-03-01 05:00:00", "2024-03-01 06:59:57",
                     "2024-03-01 07:00:02", "2024-03-01 07:59:57", "2024-03-02 06:59:58",
                     "2024-03-02 07:00:01"},
                    {"2024-03-01 07:00:00", "2024-03-02 07:00:01"},
                    {}},
        SetBackCase{"PostponedAlarm",
                    row(1, 1, "2020-01-01 07:00:00"),
                    {"2024-03-01 07:00:00", "+5", "2024-03-01 07:05:00", "2024-03-01 07:01:00",
                     "2024-03-01 07:04:59", "2024-03-01 07:05:00", "2024-03-01 07:05:01"},
                    {"2024-03-01 07:00:00", "2024-03-01 07:05:00"},
                    {}},
        SetBackCase{"EveryMinuteAlarm",
                    interval(1, "2024-03-01 06:00:00", 1),
                    {"2024-03-01 07:00:00", "2024-03-01 06:59:00", "2024-03-01 07:00:00",
                     "2024-03-01 07:00:59", "2024-03-01 07:01:00"},
                    {"2024-03-01 07:00:00", "2024-03-01 07:01:00"},
                    {}},
        // Its warning is what rings.
        SetBackCase{"WarnedPowerOff",
                    warned(row(4, 1, "2020-01-01 07:00:00"), 1),
                    {"2024-03-01 06:59:00", "2024-03-01 06:59:10", "2024-03-01 06:58:30",
                     "2024-03-01 06:58:59", "2024-03-01 06:59:00", "2024-03-01 06:59:01"},
                    {"2024-03-01 06:59:00"},
                    {}},
        // Listed as missed while asleep, then the clock set back before it.
        SetBackCase{"MissedProgram",
                    row(2, 1, "2020-01-01 07:00:00"),
                    {"2024-03-01 06:00:00", "2024-03-01 08:00:00", "2024-03-01 06:59:59",
                     "2024-03-01 07:00:00", "2024-03-01 07:00:01", "2024-03-02 07:00:00"},
                    {},
                    {"2024-03-02 07:00:00"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The last handled occurrence outlives the program: written to Clocks.db by
// the manager's thread, read at the next start.
TEST_F(SkippedTimeTest, ASetBackAfterARestartDoesNotRingAgain) {
    const int id = add(row(1, 1, "2020-01-01 07:00:00"))->id();
    passes({"2024-03-01 06:59:59", "2024-03-01 07:00:00", "2024-03-01 07:00:20"});
    ASSERT_EQ(rung.size(), 1);
    QCoreApplication::processEvents();  // the posted write
    {
        QSqlQuery q(manager.store().connection());
        ASSERT_TRUE(
            q.exec(QStringLiteral("select handled from clock_handled where ID = %1").arg(id)) &&
            q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("2024-03-01 07:00:00"));
    }
    manager.store().Close();

    CClockManager restarted(clock);
    ASSERT_TRUE(restarted.Open(dir.path()));
    QStringList rungAgain;
    QObject::connect(&restarted, &CClockManager::taskDue, &restarted,
                     [&](int due) { rungAgain << QString::number(due); });
    TickThread afterRestart(restarted);
    for (const char* moment : {"2024-03-01 06:59:40", "2024-03-01 06:59:59", "2024-03-01 07:00:00",
                               "2024-03-02 07:00:00"}) {
        clock.set(at(moment));
        afterRestart.Pass(at(moment));
    }
    EXPECT_EQ(rungAgain, QStringList{QString::number(id)});  // the next day's
}

// LastDueIn agrees with matching every second of the gap, for every rule
// (postponed, warned, lunar and month-end ones too).
struct DueRule {
    const char* name;
    QVariantMap columns;
    const char* from;  // the gap, both ends inside
    const char* to;
    int postponeMinutes;  // applied after a firing at `from`, 0 for none
};

void PrintTo(const DueRule& r, std::ostream* os) {
    *os << r.name;
}

class LastDueTest : public EngineFixture, public ::testing::WithParamInterface<DueRule> {};

TEST_P(LastDueTest, MatchesTheSecondBySecondRule) {
    const DueRule& r = GetParam();
    CBaseClock* task = add(r.columns);
    ASSERT_NE(task, nullptr);
    if (r.postponeMinutes != 0) {
        clock.set(at(r.from));
        task->Delay(r.postponeMinutes);
    }
    const WallTime from = WallTime::fromText(QString::fromLatin1(r.from));
    const WallTime to = WallTime::fromText(QString::fromLatin1(r.to));
    const std::optional<WallTime> fast = task->LastDueIn(from.addSecs(-1), to);
    const QStringList due = dueSeconds(task, r.from, r.to);
    ASSERT_FALSE(due.isEmpty()) << "a case without a due second proves little";
    ASSERT_TRUE(fast.has_value());
    EXPECT_EQ(fast->toText(), due.last());
    // Just before its latest second: the one before, or none.
    const std::optional<WallTime> earlier = task->LastDueIn(from.addSecs(-1), fast->addSecs(-1));
    if (due.size() > 1) {
        ASSERT_TRUE(earlier.has_value());
        EXPECT_EQ(earlier->toText(), due.at(due.size() - 2));
    } else {
        EXPECT_FALSE(earlier.has_value());
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, LastDueTest,
    ::testing::Values(DueRule{"Once", row(1, 0, "2024-03-01 07:00:00"), "2024-03-01 00:00:00",
                              "2024-03-01 23:00:00", 0},
                      DueRule{"Daily", row(1, 1, "2020-01-01 07:00:00"), "2024-03-01 00:00:00",
                              "2024-03-02 23:00:00", 0},
                      DueRule{"Weekly",
                              row(1, 2, "2020-01-01 23:59:59",
                                  {{QStringLiteral("round_days"), QStringLiteral("1,6,")}}),
                              "2024-03-01 00:00:00", "2024-03-02 23:59:59", 0},
                      DueRule{"MonthlyMonthEnd",
                              row(1, 3, "2020-01-01 00:00:00",
                                  {{QStringLiteral("round_days"), QStringLiteral("29,1,")}}),
                              "2024-02-28 12:00:00", "2024-03-01 12:00:00", 0},
                      DueRule{"YearlyLeapDay",
                              row(1, 4, "2020-01-01 12:00:00",
                                  {{QStringLiteral("every_month"), 2},
                                   {QStringLiteral("every_day"), 29}}),
                              "2024-02-29 00:00:00", "2024-03-01 00:00:00", 0},
                      // 2024-02-10 is the first day of the lunar year.
                      DueRule{"LunarMonthly",
                              row(1, 3, "2020-01-01 00:00:00",
                                  {{QStringLiteral("round_days"), QStringLiteral("1,")},
                                   {QStringLiteral("bCalendarType"), 1}}),
                              "2024-02-09 12:00:00", "2024-02-10 12:00:00", 0},
                      DueRule{"LunarYearly",
                              row(1, 4, "2020-01-01 08:00:00",
                                  {{QStringLiteral("every_month"), 1},
                                   {QStringLiteral("every_day"), 1},
                                   {QStringLiteral("bCalendarType"), 1}}),
                              "2024-02-09 12:00:00", "2024-02-10 12:00:00", 0},
                      DueRule{"Interval", interval(1, "2024-03-01 05:59:30", 7),
                              "2024-03-01 06:00:00", "2024-03-01 09:00:00", 0},
                      DueRule{"PostponedDaily", row(1, 1, "2020-01-01 07:00:00"),
                              "2024-03-01 07:00:00", "2024-03-02 08:00:00", 25},
                      DueRule{"PostponedOnce", row(1, 0, "2024-03-01 07:00:00"),
                              "2024-03-01 07:00:00", "2024-03-01 09:00:00", 10},
                      DueRule{"WarnedDailyPowerOff", warned(row(4, 1, "2020-01-01 00:01:00"), 3),
                              "2024-03-01 12:00:00", "2024-03-02 12:00:00", 0}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
