/*
 * Drives a countdown task through hand-set seconds and checks its texts, due moments, postponement
 * and completion. Each test sets the fixture's clock, files a row through addCountDown, then calls
 * the task directly. The clock has to be set before the row is added, because the texts computed
 * at load depend on it.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "EngineFixture.h"
#include "alarmdesk/engine/CClockCountDown.h"

class CountDownTest : public EngineFixture {
protected:
    CClockCountDown* addCountDown(const char* begin, const char* end) {
        // A clock_type of 5 makes the manager build a CClockCountDown; for another class the cast
        // gives null and the expectation fails.
        auto* task = dynamic_cast<CClockCountDown*>(
            add({{QStringLiteral("clock_type"), 5},
                 {QStringLiteral("round_type"), 0},
                 {QStringLiteral("clock_name"), QStringLiteral("高考")},
                 {QStringLiteral("start_time"), QString::fromLatin1(begin)},
                 {QStringLiteral("stop_date"), QString::fromLatin1(end)}}));
        EXPECT_NE(task, nullptr);
        return task;
    }
};

TEST_F(CountDownTest, TextsAtLoadAndEverySecond) {
    clock.set(at("2024-06-06 08:59:58"));
    CClockCountDown* task = addCountDown("2024-06-01 09:00:00", "2024-06-07 09:00:00");
    // From 08:59:58 on the 6th to 09:00:00 on the 7th is one day and two seconds. The text made at
    // load spells out the zero units too.
    EXPECT_EQ(task->remainText(), QStringLiteral("1天0时0分2秒"));
    EXPECT_EQ(task->totalText(), QStringLiteral("6天0时0分0秒"));
    EXPECT_EQ(task->DrawInfo(), (QStringList{QStringLiteral("[倒计时]高考"),
                                             QStringLiteral("开始时间: 2024-06-07 09:00:00"),
                                             QStringLiteral("总时长: 6天0时0分0秒")}));

    // The spy is attached after the load, so it counts the passes alone: of the five, the one at
    // 09:00:02 adds nothing.
    QSignalSpy refreshed(&manager, &CClockManager::countdownRefreshed);
    QStringList remains;
    QStringList due;
    for (const char* second : {"2024-06-07 08:59:00", "2024-06-07 08:59:59", "2024-06-07 09:00:00",
                               "2024-06-07 09:00:01", "2024-06-07 09:00:02"}) {
        clock.set(at(second));
        if (task->IsTimeUp(at(second)) == 1) {
            due << QString::fromLatin1(second);
        }
        remains << task->remainText();
    }
    EXPECT_EQ(remains, (QStringList{QStringLiteral("1分0秒"), QStringLiteral("1秒"),
                                    QStringLiteral("已到期"), QStringLiteral("已到期"),
                                    QStringLiteral("已到期")}));
    EXPECT_EQ(due, QStringList{QStringLiteral("2024-06-07 09:00:00")});
    EXPECT_EQ(task->totalText(), QStringLiteral("6天0时0分0秒"));
    // Refreshed while running and one second after the end, then no more.
    ASSERT_EQ(refreshed.count(), 4);
    EXPECT_EQ(refreshed.at(0).at(0).toInt(), task->id());
}

TEST_F(CountDownTest, ShortTotalsAndPastEnds) {
    clock.set(at("2024-06-07 10:00:00"));
    CClockCountDown* task = addCountDown("2024-06-07 08:00:00", "2024-06-07 09:30:00");
    EXPECT_EQ(task->remainText(), QStringLiteral("已到期"));
    task->IsTimeUp(at("2024-06-07 10:00:00"));
    // After a pass leading zero units are gone: 08:00 to 09:30 reads as 1时30分0秒, and below
    // 09:29:15 to 09:30:00 as 45秒.
    EXPECT_EQ(task->totalText(), QStringLiteral("1时30分0秒"));
    // A load exactly at the end is not yet expired; a pass is.
    clock.set(at("2024-06-07 09:30:00"));
    CClockCountDown* atEnd = addCountDown("2024-06-07 09:29:15", "2024-06-07 09:30:00");
    EXPECT_EQ(atEnd->remainText(), QStringLiteral("0天0时0分0秒"));
    atEnd->IsTimeUp(at("2024-06-07 09:30:00"));
    EXPECT_EQ(atEnd->remainText(), QStringLiteral("已到期"));
    EXPECT_EQ(atEnd->totalText(), QStringLiteral("45秒"));
}

TEST_F(CountDownTest, PostponeMovesAndStoresTheEnd) {
    clock.set(at("2024-06-07 08:00:00"));
    CClockCountDown* task = addCountDown("2024-06-07 08:00:00", "2024-06-07 09:00:00");
    clock.set(at("2024-06-07 09:00:00"));
    ASSERT_EQ(task->IsTimeUp(at("2024-06-07 09:00:00")), 1);
    QSignalSpy postponed(&manager, &CClockManager::taskPostponed);
    clock.set(at("2024-06-07 09:00:10"));
    // The five minutes count from the clock, not from the old end: 09:00:10 becomes 09:05:10, not
    // 09:05:00.
    task->Delay(5);
    EXPECT_EQ(task->stopDate().toText(), QStringLiteral("2024-06-07 09:05:10"));
    EXPECT_EQ(column(task->id(), QStringLiteral("stop_date")).toString(),
              QStringLiteral("2024-06-07 09:05:10"));
    EXPECT_EQ(task->remainText(), QStringLiteral("5分0秒"));
    EXPECT_EQ(postponed.count(), 1);
    // Scanning past the new end shows that the task fires once more, and just once.
    EXPECT_EQ(dueSeconds(task, "2024-06-07 09:00:11", "2024-06-07 09:10:00"),
              QStringList{QStringLiteral("2024-06-07 09:05:10")});
}

TEST_F(CountDownTest, CompleteDeletesTheRowButKeepsTheTask) {
    clock.set(at("2024-06-07 08:00:00"));
    CClockCountDown* task = addCountDown("2024-06-07 08:00:00", "2024-06-07 09:00:00");
    const int id = task->id();
    task->Complete();
    // The pointer stays usable after Complete(), although the row is already gone from the table.
    EXPECT_EQ(manager.FindById(id), task);
    EXPECT_TRUE(manager.store().OpenClockById(id, ClockStore::Access::ReadOnly).isEmpty());
}
