#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "EngineFixture.h"
#include "alarmdesk/engine/DesktopTaskActions.h"
#include "alarmdesk/engine/TickThread.h"
#include "support/Wait.h"

namespace {

QVariantMap dailyAlarm(const char* time) {
    return {
        {QStringLiteral("clock_type"), 1},
        {QStringLiteral("round_type"), 1},
        {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 ") + QString::fromLatin1(time)}};
}

QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) {
        list << QString::fromLatin1(item);
    }
    return list;
}

// The scheduler driven pass by pass with the hand-set clock.
class TickThreadTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        tick.setSecondObserver([this](const QDateTime& second) {
            evaluated << WallTime::fromDateTime(second).toText();
        });
        connect();
    }

    void connect() {
        QObject::connect(&manager, &CClockManager::taskDue, &manager,
                         [this](int id) { fired << names.value(id); });
    }

    int alarm(const char* time) {
        const int id = add(dailyAlarm(time))->id();
        names[id] = QString::fromLatin1(time);
        return id;
    }

    // Passes at the given moments, the clock following.
    void passes(std::initializer_list<const char*> moments) {
        for (const char* moment : moments) {
            clock.set(at(moment));
            tick.Pass(at(moment));
        }
    }

    TickThread tick{manager};
    QStringList evaluated;
    QStringList fired;
    QMap<int, QString> names;
};

TEST_F(TickThreadTest, EverySecondIsEvaluatedOnceSkippedSecondsInOrder) {
    for (const char* time : {"08:00:01", "08:00:02", "08:00:03", "08:00:04", "08:00:05", "08:00:06",
                             "08:00:07", "08:00:08", "08:00:09"}) {
        alarm(time);
    }
    // Late and early wake-ups: 3 s, the same second again, 6 s (five skipped).
    passes({"2024-03-01 08:00:00", "2024-03-01 08:00:01", "2024-03-01 08:00:03",
            "2024-03-01 08:00:03", "2024-03-01 08:00:09"});

    QStringList seconds;
    for (int s = 0; s <= 9; ++s) {
        seconds << QStringLiteral("2024-03-01 08:00:0%1").arg(s);
    }
    EXPECT_EQ(evaluated, seconds);
    EXPECT_EQ(fired, texts({"08:00:01", "08:00:02", "08:00:03", "08:00:04", "08:00:05", "08:00:06",
                            "08:00:07", "08:00:08", "08:00:09"}));
}

TEST_F(TickThreadTest, ALargerJumpIsSkippedTimeNotSecondsInOrder) {
    alarm("08:00:03");
    alarm("08:00:07");
    // Six seconds skipped (sleep, clock set forward): the new second is
    // evaluated, what fell in the gap is handled late (SkippedTimeTest).
    passes({"2024-03-01 08:00:00", "2024-03-01 08:00:07"});
    EXPECT_EQ(evaluated, texts({"2024-03-01 08:00:00", "2024-03-01 08:00:07"}));
    EXPECT_EQ(fired, texts({"08:00:03", "08:00:07"}));

    fired.clear();
    passes({"2024-03-01 09:30:00", "2024-03-02 08:00:03"});
    EXPECT_EQ(fired, texts({"08:00:03"}));
}

// The seconds are evaluated again, the occurrence is not handled again
// (SkippedTimeTest has the cases).
TEST_F(TickThreadTest, AClockSetBackEvaluatesAgainButFiresOnce) {
    alarm("08:00:02");
    passes({"2024-03-01 08:00:01", "2024-03-01 08:00:02", "2024-03-01 08:00:03",
            "2024-03-01 08:00:01", "2024-03-01 08:00:02"});
    EXPECT_EQ(evaluated.count(QStringLiteral("2024-03-01 08:00:02")), 2);
    EXPECT_EQ(fired, texts({"08:00:02"}));
}

TEST_F(TickThreadTest, MidnightTakesTheNewLunarDayBeforeMatching) {
    // 2024-02-10 is the first day of the lunar year: a lunar monthly rule for
    // day 1 at 00:00:00 is due in the first second of that day, also when the
    // pass that reaches it catches up across midnight.
    const int id = add({{QStringLiteral("clock_type"), 1},
                        {QStringLiteral("round_type"), 3},
                        {QStringLiteral("bCalendarType"), 1},
                        {QStringLiteral("round_days"), QStringLiteral("1,")},
                        {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 00:00:00")}})
                       ->id();
    names[id] = QStringLiteral("初一");
    passes({"2024-02-09 23:59:58", "2024-02-10 00:00:01"});
    EXPECT_EQ(fired, QStringList{QStringLiteral("初一")});
    EXPECT_EQ(evaluated.size(), 4);

    fired.clear();
    passes({"2024-03-09 23:59:59", "2024-03-10 00:00:00"});  // lunar 2-1
    EXPECT_EQ(fired, QStringList{QStringLiteral("初一")});
}

TEST_F(TickThreadTest, TasksRemovedDuringAPassAreNotFired) {
    const int first = alarm("08:00:00");
    const int second = alarm("08:00:00");
    const int third = alarm("08:00:00");
    // The reminder of the first task deletes the second, as a user could.
    QObject::connect(&manager, &CClockManager::taskDue, &manager, [&](int id) {
        if (id == first) {
            manager.DeleteTask(second);
        }
    });
    passes({"2024-03-01 08:00:00"});
    EXPECT_EQ(fired, (QStringList{names[first], names[third]}));
    EXPECT_EQ(manager.FindById(second), nullptr);
}

TEST_F(TickThreadTest, ADueProgramRunsAndItsOneTimeTaskCompletes) {
    QStringList launched;
    DesktopTaskActions actions(
        velmora::platform::ProgramStarter([&](const QString& program, const QStringList&) {
            launched << program;
            return true;
        }),
        velmora::platform::PowerControl(QDBusConnection(QStringLiteral("no-bus"))));
    manager.setActions(&actions);
    const int program = add({{QStringLiteral("clock_type"), 2},
                             {QStringLiteral("round_type"), 0},
                             {QStringLiteral("appPath"), QCoreApplication::applicationFilePath()},
                             {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:00:00")}})
                            ->id();
    const int alarmId = alarm("08:00:00");
    QSignalSpy completed(&manager, &CClockManager::taskCompleted);

    passes({"2024-03-01 07:59:59", "2024-03-01 08:00:00"});
    EXPECT_EQ(launched, QStringList{QCoreApplication::applicationFilePath()});
    EXPECT_EQ(fired, QStringList{names[alarmId]});
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toInt(), program);
    EXPECT_EQ(manager.FindById(program), nullptr);
    EXPECT_EQ(column(program, QStringLiteral("state")).toInt(), 1);
}

// The scheduler on its own thread, the test's thread standing in for the UI.
TEST_F(TickThreadTest, TheThreadHandsDueTasksToTheManagersThreadWithoutTheLock) {
    const int id = alarm("08:00:00");
    std::atomic<bool> listFree = false;
    std::atomic<QThread*> emittedOn = nullptr;
    // Direct, so the slot runs on whichever thread emits; the list mutex is
    // recursive, so the lock can only be seen held from another thread.
    QObject::connect(
        &manager, &CClockManager::taskDue, &manager,
        [&](int) {
            emittedOn = QThread::currentThread();
            listFree = manager.listMutex().try_lock();
            if (listFree) {
                manager.listMutex().unlock();
            }
        },
        Qt::DirectConnection);
    clock.set(at("2024-03-01 08:00:00"));
    tick.start();
    EXPECT_TRUE(tick.isRunning());
    ASSERT_TRUE(velmora::test::waitUntil([&] { return emittedOn != nullptr; }, 5000));
    EXPECT_EQ(emittedOn, QThread::currentThread());
    EXPECT_TRUE(listFree);
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !fired.isEmpty(); }, 5000));
    EXPECT_EQ(fired, QStringList{names[id]});

    tick.stop();
    EXPECT_FALSE(tick.isRunning());
    // Stopped: a due second passes unseen.
    const qsizetype seen = evaluated.size();
    clock.set(at("2024-03-02 08:00:00"));
    QTest::qWait(1200);
    EXPECT_EQ(evaluated.size(), seen);
    EXPECT_EQ(fired.size(), 1);
}

// Woken (the computer resumed), the thread passes at once instead of at the
// next second: the second after the first pass is evaluated long before the
// second could have turned.
TEST_F(TickThreadTest, WakeNowPassesAtOnce) {
    std::mutex mutex;
    std::vector<std::chrono::steady_clock::time_point> passed;
    clock.set(at("2024-03-01 08:00:00"));
    tick.setSecondObserver([&](const QDateTime&) {
        const std::lock_guard lock(mutex);
        passed.push_back(std::chrono::steady_clock::now());
        if (passed.size() == 1) {
            clock.advance(10);  // the computer slept
            tick.wakeNow();
        }
    });
    tick.start();
    ASSERT_TRUE(velmora::test::waitUntil(
        [&] {
            const std::lock_guard lock(mutex);
            return passed.size() >= 2;
        },
        5000));
    tick.stop();
    const auto between = passed[1] - passed[0];
    EXPECT_LT(between, std::chrono::milliseconds(500));
}

TEST_F(TickThreadTest, StopsWhileWaitingForTheManagersThread) {
    alarm("08:00:00");
    std::atomic<int> passesSeen = 0;
    tick.setSecondObserver([&](const QDateTime&) { ++passesSeen; });
    clock.set(at("2024-03-01 08:00:00"));
    tick.start();
    // This thread handles no events, so the scheduler waits for it.
    while (passesSeen == 0) {
        QThread::msleep(10);
    }
    QThread::msleep(100);
    tick.stop();
    // The held-back reminder is dropped, not shown after the stop.
    QCoreApplication::processEvents();
    EXPECT_TRUE(fired.isEmpty());
}

}  // namespace
