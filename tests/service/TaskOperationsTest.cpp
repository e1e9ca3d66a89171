// The commands the D-Bus service and the command line share, on a real
// Clocks.db with a hand-set clock.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/service/TaskOperations.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

using alarmdesk::service::Outcome;
using alarmdesk::service::TaskListing;
using alarmdesk::service::TaskOperations;

namespace {

// Each test gets a folder, clock and database of its own. The members are built in the order they
// are declared: the manager takes the clock and the operations take the manager, so that order has
// to stay. They are destroyed in reverse, so the folder goes only after the manager that has its
// database there.
class TaskOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Noon on a Monday. The due moments expected below are worked out from it, so moving it
        // changes them.
        clock.set(QDateTime(QDate(2024, 1, 1), QTime(12, 0)));
        ASSERT_TRUE(manager.Open(dir.path()));
    }

    // A refusal fails the test with the service's message but does not stop it, so the caller
    // still gets an id.
    int add(const TaskFields::Fields& fields) {
        const Outcome outcome = operations.add(fields);
        EXPECT_TRUE(outcome.ok()) << outcome.message.toStdString();
        return outcome.id;
    }

    // Asks for the whole list again on each call, so an expectation made after a change sees the
    // new state.
    TaskListing listed(int id) {
        for (const TaskListing& task : operations.list()) {
            if (task.id == id) {
                return task;
            }
        }
        return {};
    }

    // Reads the stored row directly, past the operations, to check what was really written. A row
    // that is gone gives an invalid QVariant, which the delete test relies on.
    QVariant column(int id, const char* name) {
        RecordSet rs = manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
        return rs.isEmpty() ? QVariant() : rs.value(QString::fromLatin1(name));
    }

    QTemporaryDir dir;
    ManualClock clock;
    CClockManager manager{clock};
    TaskOperations operations{manager};
};

TEST_F(TaskOperationsTest, AddedTasksAreStoredFiledAndListedWithTheirNextDueMoment) {
    // 07:00 has passed at noon, so the first due moment is tomorrow's.
    const int daily = add({{QStringLiteral("title"), QStringLiteral("起床")},
                           {QStringLiteral("repeat"), QStringLiteral("daily")},
                           {QStringLiteral("time"), QStringLiteral("07:00")}});
    const int weekly = add({{QStringLiteral("title"), QStringLiteral("健身")},
                            {QStringLiteral("repeat"), QStringLiteral("weekly")},
                            {QStringLiteral("days"), QStringLiteral("周五")},
                            {QStringLiteral("time"), QStringLiteral("18:00")}});
    // The start lies ten minutes back, so the first moment still ahead is one step on: 11:50 plus
    // 45 minutes is 12:35.
    const int interval = add({{QStringLiteral("title"), QStringLiteral("喝水")},
                              {QStringLiteral("repeat"), QStringLiteral("interval")},
                              {QStringLiteral("start"), QStringLiteral("2024-01-01 11:50")},
                              {QStringLiteral("every"), QStringLiteral("45")}});
    const int powerOff = add({{QStringLiteral("kind"), QStringLiteral("poweroff")},
                              {QStringLiteral("title"), QStringLiteral("关机")},
                              {QStringLiteral("date"), QStringLiteral("2024-01-01 23:00")}});
    // The task is held by the running manager too, not just written to the database.
    ASSERT_NE(manager.FindById(daily), nullptr);

    EXPECT_EQ(listed(daily).next, QStringLiteral("2024-01-02 07:00:00"));
    EXPECT_EQ(listed(daily).schedule, QStringLiteral("[每天]07:00:00"));
    EXPECT_EQ(listed(weekly).next, QStringLiteral("2024-01-05 18:00:00"));  // a Friday
    EXPECT_EQ(listed(interval).next, QStringLiteral("2024-01-01 12:35:00"));
    // A warned power-off falls due with its warning, a minute early.
    EXPECT_EQ(listed(powerOff).next, QStringLiteral("2024-01-01 22:59:00"));
    EXPECT_EQ(listed(powerOff).kind, QStringLiteral("poweroff"));

    // None of these four values was among the fields given; the add filled them in.
    EXPECT_EQ(column(powerOff, "poffType").toInt(), 1);
    EXPECT_EQ(column(powerOff, "bringForwardWarm").toInt(), 1);
    EXPECT_EQ(column(daily, "warm_sec").toInt(), 60);
    EXPECT_EQ(column(daily, "warm_voice").toString(), QStringLiteral("默认提示音"));
}

TEST_F(TaskOperationsTest, ARefusedAddWritesNothing) {
    // One second before the hand-set noon, so the refusal is tested right at its edge.
    const Outcome outcome =
        operations.add({{QStringLiteral("title"), QStringLiteral("开会")},
                        {QStringLiteral("date"), QStringLiteral("2024-01-01 11:59:59")}});
    EXPECT_EQ(outcome.code, Outcome::Code::Refused);
    EXPECT_EQ(outcome.message, QStringLiteral("时间不能早于当前!"));
    // The table and the listing are both checked, since a row could be written without being
    // listed.
    RecordSet rows = manager.store().OpenPendingClocks();
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(operations.list().isEmpty());
}

TEST_F(TaskOperationsTest, PostponeCompleteAndDeleteActAsTheReminderWindowAndThePages) {
    const int once = add({{QStringLiteral("title"), QStringLiteral("开会")},
                          {QStringLiteral("date"), QStringLiteral("2024-01-01 14:00")}});
    // The delay counts from the due moment, not from now: 14:00 plus 30 minutes is 14:30, where
    // noon would have given 12:30.
    ASSERT_TRUE(operations.postpone(once, 30).ok());
    EXPECT_EQ(listed(once).next, QStringLiteral("2024-01-01 14:30:00"));
    // A one-time task's postponed moment is stored, as the reminder's "延时" stores it.
    EXPECT_EQ(StoredValue::toWallTime(column(once, "stop_date")).toText(),
              QStringLiteral("2024-01-01 14:30:00"));
    EXPECT_EQ(operations.postpone(once, 0).code, Outcome::Code::Refused);
    // The database holds one task, so this id cannot belong to another.
    EXPECT_EQ(operations.postpone(once + 100, 5).code, Outcome::Code::NotFound);

    ASSERT_TRUE(operations.complete(once).ok());
    // Completing takes the task out of the manager but keeps its row with state 1, so show still
    // finds it while a second complete does not.
    EXPECT_EQ(manager.FindById(once), nullptr);
    EXPECT_EQ(column(once, "state").toInt(), 1);
    EXPECT_EQ(operations.show(once).value(QStringLiteral("state")), QStringLiteral("done"));
    EXPECT_EQ(operations.complete(once).code, Outcome::Code::NotFound);

    // A completed task can still be removed, and this time the row itself goes.
    ASSERT_TRUE(operations.remove(once).ok());
    EXPECT_FALSE(column(once, "ID").isValid());
    EXPECT_TRUE(operations.show(once).isEmpty());
    EXPECT_EQ(operations.remove(once).code, Outcome::Code::NotFound);
}

TEST_F(TaskOperationsTest, ShowGivesEveryFieldOfTheKind) {
    const int id =
        add({{QStringLiteral("kind"), QStringLiteral("program")},
             {QStringLiteral("title"), QStringLiteral("备份")},
             {QStringLiteral("repeat"), QStringLiteral("monthly")},
             {QStringLiteral("calendar"), QStringLiteral("lunar")},
             {QStringLiteral("days"), QStringLiteral("1,15")},
             {QStringLiteral("time"), QStringLiteral("03:00")},
             {QStringLiteral("program"), QStringLiteral("/usr/bin/rsync -a ~ /backup")}});
    const QMap<QString, QString> fields = operations.show(id);
    EXPECT_EQ(fields.value(QStringLiteral("kind")), QStringLiteral("program"));
    EXPECT_EQ(fields.value(QStringLiteral("repeat")), QStringLiteral("monthly"));
    EXPECT_EQ(fields.value(QStringLiteral("calendar")), QStringLiteral("lunar"));
    // Stored as given, never run by the service.
    EXPECT_EQ(fields.value(QStringLiteral("program")),
              QStringLiteral("/usr/bin/rsync -a ~ /backup"));
    // The days were given as 1 and 15; the lunar calendar turns them into 初一 and 十五 in the text.
    EXPECT_EQ(fields.value(QStringLiteral("schedule")), QStringLiteral("[每月]初一、十五"));
    EXPECT_EQ(fields.value(QStringLiteral("state")), QStringLiteral("active"));
}

}  // namespace
