/*
 * Checks how postponing moves a task's due moment under the daily, weekly, lunar monthly and
 * one-time rules. Each test adds a row through the fixture, sets the clock, postpones, and lists
 * the seconds at which the task is then due. The clock must be set before postponing, since the
 * delay runs from its current time. A repeating task keeps the delay in memory as an offset, while
 * a one-time task gets its new moment written to the row.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "EngineFixture.h"
#include "alarmdesk/engine/TaskCodes.h"

class PostponeTest : public EngineFixture {
protected:
    // Lets the task fall due at `text` (the clock set there), as the scheduler would.
    void fireAt(CBaseClock* task, const char* text) {
        // IsTimeUp also records the firing, which a later Delay measures from. A failed ASSERT
        // leaves only this helper, so the calling test would run on.
        clock.set(at(text));
        ASSERT_EQ(task->IsTimeUp(at(text)), 1) << text;
    }
};

TEST_F(PostponeTest, DailyPostponementHoldsForLaterDays) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 1},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")}});
    fireAt(task, "2024-03-01 08:00:00");
    QSignalSpy postponed(&manager, &CClockManager::taskPostponed);
    clock.set(at("2024-03-01 08:00:10"));
    EXPECT_TRUE(manager.DelayById(task->id(), 5));
    EXPECT_EQ(postponed.count(), 1);
    // Five minutes from the click at 08:00:10 is 08:05:10, which lies 310 s after the scheduled
    // 08:00:00.
    EXPECT_EQ(task->delaySeconds(), 310);
    EXPECT_EQ(dueSeconds(task, "2024-03-01 08:00:11", "2024-03-01 08:10:00"),
              QStringList{QStringLiteral("2024-03-01 08:05:10")});
    // Firing does not use up the offset: the next day is due at 08:05:10 too, and not at 08:00:00,
    // which the range also covers.
    EXPECT_EQ(dueSeconds(task, "2024-03-02 07:59:00", "2024-03-02 08:06:00"),
              QStringList{QStringLiteral("2024-03-02 08:05:10")});
    // The schedule text shows the postponed time; the row is not touched.
    EXPECT_EQ(task->GetDescription(), QStringLiteral("08:05:10"));
    EXPECT_EQ(column(task->id(), QStringLiteral("stop_date")).toString(),
              QStringLiteral("2024-01-01 08:00:00"));
}

TEST_F(PostponeTest, WeeklySundayPostponedPastMidnight) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 2},
                            {QStringLiteral("round_days"), QStringLiteral("1,")},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 23:58:00")}});
    fireAt(task, "2024-06-02 23:58:00");  // a Sunday
    clock.set(at("2024-06-02 23:58:10"));
    task->Delay(5);
    // Monday is not in the list, yet the task is due: 00:03:10 less 310 s is Sunday 23:58:00, and
    // the day of that unshifted moment counts.
    EXPECT_EQ(dueSeconds(task, "2024-06-02 23:58:11", "2024-06-03 00:10:00"),
              QStringList{QStringLiteral("2024-06-03 00:03:10")});
}

TEST_F(PostponeTest, LunarMonthlyPostponedPastMidnightLosesItsDay) {
    // 2024-02-10 is lunar 2024-01-01 (初一); the next day is 初二.
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 3},
                            {QStringLiteral("bCalendarType"), 1},
                            {QStringLiteral("round_days"), QStringLiteral("1,")},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 23:58:00")}});
    fireAt(task, "2024-02-10 23:58:00");
    clock.set(at("2024-02-10 23:58:10"));
    task->Delay(5);
    // Unlike the weekly rule, the day of the postponed moment itself counts here: 00:03:10 falls
    // on lunar day 2 and the list holds only 1.
    EXPECT_TRUE(dueSeconds(task, "2024-02-10 23:58:11", "2024-02-11 00:10:00").isEmpty());
}

TEST_F(PostponeTest, OneTimePostponementSurvivesARestart) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 0},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:00:00")}});
    const int id = task->id();
    fireAt(task, "2024-03-01 08:00:00");
    clock.set(at("2024-03-01 08:00:10"));
    task->Delay(10);
    EXPECT_EQ(task->GetDescription(), QStringLiteral("2024-03-01 08:10:10"));
    EXPECT_EQ(StoredValue::toInt32(column(id, QStringLiteral("state"))), 0);
    // The new moment has to be in the row, because an offset held in memory is lost with the
    // manager.
    EXPECT_EQ(column(id, QStringLiteral("stop_date")).toString(),
              QStringLiteral("2024-03-01 08:10:10"));
    // Adding the 610 s offset on top of the rewritten stop_date would give 08:20:20, outside this
    // range.
    EXPECT_EQ(dueSeconds(task, "2024-03-01 08:00:11", "2024-03-01 08:20:00"),
              QStringList{QStringLiteral("2024-03-01 08:10:10")});

    // Restarted before the postponed moment: scheduled for it.
    {
        clock.set(at("2024-03-01 08:05:00"));
        CClockManager again(clock);
        ASSERT_TRUE(again.Open(dir.path()));
        CBaseClock* reloaded = again.FindById(id);
        ASSERT_NE(reloaded, nullptr);
        EXPECT_EQ(reloaded->delaySeconds(), 0);
        EXPECT_EQ(dueSeconds(reloaded, "2024-03-01 08:05:00", "2024-03-01 08:20:00"),
                  QStringList{QStringLiteral("2024-03-01 08:10:10")});
    }
    // Restarted after it: listed as missed.
    clock.set(at("2024-03-01 09:00:00"));
    CClockManager later(clock);
    ASSERT_TRUE(later.Open(dir.path()));
    // Opening past the stored moment puts the task in LostTasks instead of among the active ones.
    EXPECT_EQ(later.FindById(id), nullptr);
    ASSERT_EQ(later.LostTasks().size(), 1u);
    EXPECT_EQ(later.LostTasks().front()->id(), id);
}

TEST_F(PostponeTest, PostponingBeforeAnyFiringCountsFromNow) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 1},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")}});
    clock.set(at("2024-03-01 07:00:00"));
    task->Delay(5);
    EXPECT_EQ(task->delaySeconds(), 300);
    task->Delay(5);  // postponements add up
    EXPECT_EQ(task->delaySeconds(), 600);
    // With no firing to measure from, each call adds a plain 300 s, and the sum shifts the
    // scheduled 08:00:00 to 08:10:00.
    EXPECT_EQ(dueSeconds(task, "2024-03-01 07:59:00", "2024-03-01 08:11:00"),
              QStringList{QStringLiteral("2024-03-01 08:10:00")});
}

TEST_F(PostponeTest, ReloadClearsThePostponement) {
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 1},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")}});
    fireAt(task, "2024-03-01 08:00:00");
    task->Delay(5);
    {
        RecordSet rs = manager.store().OpenClockById(task->id(), ClockStore::Access::Updatable);
        rs.setValue(QStringLiteral("clock_name"), QStringLiteral("改过"));
        rs.update();
        // The same pointer comes back: the task is refreshed in place, keeping its last firing but
        // dropping the delay.
        EXPECT_EQ(manager.ReloadById(rs), task);
    }
    EXPECT_EQ(task->delaySeconds(), 0);
    EXPECT_EQ(task->name(), QStringLiteral("改过"));
    EXPECT_EQ(task->lastFire().toText(), QStringLiteral("2024-03-01 08:00:00"));
    EXPECT_EQ(manager.ActiveTasks().size(), 1u);
}
