/*
 * Checks that marked tasks in the manager end up as a wake time in the file the helper writes.
 * Saving, deleting or executing a task makes the scheduler ask the helper over the private bus,
 * and the tests read the file back through the bus object. The exchange is asynchronous, so
 * expected results are polled for, while expected silence is given a fixed 300 ms. Task times are
 * computed from the manual clock, which stands still until a test moves it.
 */
#include <gtest/gtest.h>

#include <QDateTime>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <memory>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/TaskRequest.h"
#include "alarmdesk/engine/WakeScheduler.h"
#include "platform/WakeHelperBus.h"
#include "support/Wait.h"

using velmora::platform::WakeHelperClient;

namespace {

// The manager's tasks, the real wake helper on a private system bus, and the
// scheduler between them. The clock starts at the real now: the helper
// refuses times before it.
class WakeSchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_helper = std::make_unique<WakeHelperBus>();
        ASSERT_TRUE(m_helper->isReady()) << m_helper->problem().toStdString();
        m_helper->allow(true);
        // Whole seconds only: the file holds seconds, so a fraction here could make a computed due
        // time and the expected text differ by one.
        clock.set(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch()));
        ASSERT_TRUE(manager.Open(dir.path()));
        // Built last, because it takes the opened manager and the bus of a helper that is ready.
        wake = std::make_unique<WakeScheduler>(manager, WakeHelperClient(m_helper->bus()),
                                               dir.filePath(QStringLiteral("setting.ini")));
    }

    // A one-time alarm `minutes` from now.
    int addAlarm(int minutes, bool wakes) {
        TaskRequest request;
        request.title = QStringLiteral("起床");
        request.roundType = TaskCodes::kOnce;
        request.due = WallTime::fromDateTime(clock.now().addSecs(minutes * 60));
        request.wakesComputer = wakes;
        const TaskRequest::Saved saved = request.save(manager, TaskRequest::Mode::Add);
        EXPECT_TRUE(saved.id && saved.error.isEmpty()) << saved.error.toStdString();
        return saved.id.value_or(0);
    }

    // The text expected in the clock's file: decimal epoch seconds and a newline, kLeadSeconds
    // ahead of the due time. With the clock at 1000000, 120 minutes gives 1000000 + 7200 =
    // 1007200, less the lead.
    QByteArray alarmFor(int minutes) const {
        return QByteArray::number(clock.now().toSecsSinceEpoch() + minutes * 60 -
                                  WakeScheduler::kLeadSeconds) +
               '\n';
    }

    // Waits for the helper to leave `expected` in the clock's file.
    bool wakeAlarmBecomes(const QByteArray& expected) const {
        return velmora::test::waitUntil([&] { return m_helper->wakeAlarm() == expected; }, 15000);
    }

    // Members are destroyed in reverse order: the scheduler goes before the manager it was given,
    // the manager before its clock, and the helper's bus last.
    std::unique_ptr<WakeHelperBus> m_helper;
    QTemporaryDir dir;
    ManualClock clock;
    CClockManager manager{clock};
    std::unique_ptr<WakeScheduler> wake;
};

TEST_F(WakeSchedulerTest, TheEarliestMarkedTaskSetsTheAlarmAndNoneClearsIt) {
    const int later = addAlarm(180, true);
    // The earliest task of the three, but unmarked, so the alarm must be for minute 120 and not
    // 60.
    addAlarm(60, false);
    const int first = addAlarm(120, true);
    ASSERT_TRUE(wakeAlarmBecomes(alarmFor(120))) << m_helper->wakeAlarm().toStdString();
    EXPECT_TRUE(wake->problem().isEmpty()) << wake->problem().toStdString();

    ASSERT_TRUE(manager.DeleteTask(first));
    ASSERT_TRUE(wakeAlarmBecomes(alarmFor(180))) << m_helper->wakeAlarm().toStdString();

    // Unmarked in the editor: nothing needs the alarm any more.
    TaskRequest unmarked;
    unmarked.title = QStringLiteral("起床");
    unmarked.roundType = TaskCodes::kOnce;
    unmarked.due = WallTime::fromDateTime(clock.now().addSecs(180 * 60));
    unmarked.wakesComputer = false;
    // Title and due time equal those of the saved task, as the clock has not moved, so only the
    // mark changes.
    ASSERT_TRUE(unmarked.save(manager, TaskRequest::Mode::Modify, later).id);
    EXPECT_TRUE(wakeAlarmBecomes("0\n")) << m_helper->wakeAlarm().toStdString();
}

// After a daily alarm rings, the clock is set for its next day.
TEST_F(WakeSchedulerTest, AFiredTaskSetsTheAlarmForItsNextTime) {
    TaskRequest daily;
    daily.title = QStringLiteral("起床");
    daily.roundType = TaskCodes::kDaily;
    // Taken as a full moment because a daily task stores just the time of day. Started at 23:55,
    // the due time is 00:05 tomorrow, and the expected alarm needs that date.
    const QDateTime due = clock.now().addSecs(10 * 60);
    daily.timeOfDay = due.time();
    daily.wakesComputer = true;
    // Attached before the save, so that the helper's answer cannot slip by uncounted.
    QSignalSpy answered(wake.get(), &WakeScheduler::helperAnswered);
    const std::optional<int> id = daily.save(manager, TaskRequest::Mode::Add).id;
    ASSERT_TRUE(id);
    const auto alarmAt = [](const QDateTime& moment) {
        return QByteArray::number(moment.toSecsSinceEpoch() - WakeScheduler::kLeadSeconds) + '\n';
    };
    ASSERT_TRUE(wakeAlarmBecomes(alarmAt(due))) << m_helper->wakeAlarm().toStdString();
    // The helper writes before it answers: the answer is in before the clock moves.
    ASSERT_TRUE(velmora::test::waitUntil([&] { return answered.count() == 1; }, 15000));

    clock.set(due);
    ASSERT_EQ(manager.DueTaskIds(due), QList<int>{*id});
    // ExecuteById hands back callables for the caller to run; the new alarm is checked after they
    // have run.
    for (const auto& emission : manager.ExecuteById(*id)) {
        emission();
    }
    // addDays keeps the time on the wall, so the step is not 86400 seconds when the clocks change
    // that night.
    EXPECT_TRUE(wakeAlarmBecomes(alarmAt(due.addDays(1)))) << m_helper->wakeAlarm().toStdString();
}

TEST_F(WakeSchedulerTest, WithoutMarkedTasksTheHelperIsNotAsked) {
    m_helper->polkit().clearCalls();
    // A marker the helper would never write itself: an alarm written by mistake would replace it.
    m_helper->setWakeAlarm("untouched");
    addAlarm(60, false);
    wake->update();
    velmora::test::spinFor(300);
    EXPECT_TRUE(m_helper->polkit().receivedCalls().empty());
    EXPECT_EQ(m_helper->wakeAlarm(), "untouched");
}

TEST_F(WakeSchedulerTest, ARefusalIsExplainedAndNotAskedAgain) {
    m_helper->allow(false);
    m_helper->polkit().clearCalls();
    QSignalSpy answered(wake.get(), &WakeScheduler::helperAnswered);
    addAlarm(60, true);
    ASSERT_TRUE(velmora::test::waitUntil([&] { return answered.count() == 1; }, 15000));
    EXPECT_EQ(wake->problem(), QStringLiteral("无法唤醒电脑：没有权限"));
    // The refused time must not reach the file, which reads the same as when no task needs an
    // alarm.
    EXPECT_EQ(m_helper->wakeAlarm(), "0\n");
    // The minute's recheck finds the same time: the user is not asked again.
    wake->update();
    velmora::test::spinFor(300);
    EXPECT_EQ(m_helper->polkit().receivedCalls().size(), 1u);
}

TEST_F(WakeSchedulerTest, AMissingHelperIsExplained) {
    // No task is added here: the helper's absence has to be reported without one.
    m_helper->stopHelper();
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !wake->problem().isEmpty(); }));
    EXPECT_EQ(wake->problem(), QStringLiteral("无法唤醒电脑：没有安装唤醒服务"));
}

}  // namespace
