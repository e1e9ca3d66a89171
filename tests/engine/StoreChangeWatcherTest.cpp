// Another connection writes Clocks.db while a manager holds its tasks: the
// watcher brings the lists in line at its next look, and the manager's own
// writes change nothing.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "EngineFixture.h"
#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/StoreChangeWatcher.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/engine/TaskRequest.h"

namespace {

// Qt registers connections by name for the whole process, and adding one under a name already in
// use replaces the earlier one, so this connection needs a name of its own.
const QString kOther = QStringLiteral("other-writer");

class StoreChangeWatcherTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // The path comes from the manager's store, so the base SetUp has to run first. Both
        // connections then work on the same file.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kOther);
        db.setDatabaseName(manager.store().filePath());
        // In milliseconds: a statement that meets the manager's lock waits up to five seconds
        // before it fails.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        ASSERT_TRUE(db.open());
    }
    void TearDown() override {
        // The watcher was built on the manager, so it goes while the manager still exists.
        watcher.reset();
        QSqlDatabase::database(kOther).close();
        // Qt wants no QSqlDatabase copy alive at this point. The temporary above ends with its
        // statement, and otherWrites and otherInserts hold theirs only while they run.
        QSqlDatabase::removeDatabase(kOther);
    }

    // The watcher from now on, as the program makes it after Open.
    StoreChangeWatcher& watch() {
        // Tests add their own tasks before this call, so those rows are there when the watcher
        // starts and only later writes count as news. A second call would destroy the first
        // watcher and leave earlier references dangling.
        watcher = std::make_unique<StoreChangeWatcher>(manager);
        return *watcher;
    }

    // Runs statements on the other connection, in one transaction.
    void otherWrites(const QStringList& statements) {
        QSqlDatabase db = QSqlDatabase::database(kOther);
        // ASSERT leaves only this helper, not the test that called it. A failed statement is still
        // reported, but the test goes on.
        ASSERT_TRUE(db.transaction());
        QSqlQuery q(db);
        for (const QString& statement : statements) {
            ASSERT_TRUE(q.exec(statement)) << q.lastError().text().toStdString();
        }
        q.finish();
        ASSERT_TRUE(db.commit());
    }
    // Takes one parenthesised row in the column order below and returns its ID, read back as the
    // highest in the table. That holds for a single row per call. The checks are EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    int otherInserts(const QString& values) {
        otherWrites({QStringLiteral("insert into Clocks (clock_name, clock_type, round_type, "
                                    "stop_date) values ") +
                     values});
        QSqlQuery q(QSqlDatabase::database(kOther));
        EXPECT_TRUE(q.exec(QStringLiteral("select max(ID) from Clocks")) && q.next());
        return q.value(0).toInt();
    }

    // A daily rule uses only the time of stop_date, so the 2020 date does not make the task a
    // missed one. Callers keep the id, since the watcher may put another object in the task's
    // place.
    CBaseClock* daily(const char* name) {
        return add({{QStringLiteral("clock_type"), TaskCodes::kAlarm},
                    {QStringLiteral("round_type"), TaskCodes::kDaily},
                    {QStringLiteral("clock_name"), QString::fromUtf8(name)},
                    {QStringLiteral("stop_date"), QStringLiteral("2020-01-01 07:00:00")}});
    }

    std::unique_ptr<StoreChangeWatcher> watcher;
};

TEST_F(StoreChangeWatcherTest, RowsAddedChangedMadeDoneAndDeletedElsewhereReachTheLists) {
    const int kept = daily("起床")->id();
    const int edited = daily("开会")->id();
    const int done = daily("吃药")->id();
    const int deleted = daily("散步")->id();
    StoreChangeWatcher& w = watch();
    QSignalSpy added(&manager, &CClockManager::taskAdded);
    QSignalSpy completed(&manager, &CClockManager::taskCompleted);
    QSignalSpy removed(&manager, &CClockManager::taskDeleted);
    QSignalSpy shownAdded(&w, &StoreChangeWatcher::taskAddedElsewhere);
    QSignalSpy shownChanged(&w, &StoreChangeWatcher::taskChangedElsewhere);
    QSignalSpy shownDeleted(&w, &StoreChangeWatcher::taskDeletedElsewhere);

    // A one-time alarm (type 1, round 0) whose moment is still to come, so it belongs in the
    // active list and not among the missed tasks.
    const int fresh = otherInserts(QStringLiteral("('新任务', 1, 0, '2024-01-01 00:00:08')"));
    otherWrites({QStringLiteral("update Clocks set clock_name = '改过', stop_date = "
                                "'2020-01-01 09:30:00' where ID = %1")
                     .arg(edited),
                 QStringLiteral("update Clocks set state = 1 where ID = %1").arg(done),
                 QStringLiteral("delete from Clocks where ID = %1").arg(deleted)});
    // Called directly, so the test waits for no timer. One look takes in both transactions.
    w.check();

    ASSERT_NE(manager.FindById(fresh), nullptr);
    // The daily tasks stand at 07:00:00 and 09:30:00, so the new task is the sole match for this
    // second.
    EXPECT_EQ(manager.DueTaskIds(at("2024-01-01 00:00:08")), QList<int>{fresh});
    ASSERT_NE(manager.FindById(edited), nullptr);
    EXPECT_EQ(manager.FindById(edited)->name(), QStringLiteral("改过"));
    // The new time shows that the schedule was taken over from the row as well as the name.
    EXPECT_EQ(manager.FindById(edited)->GetDescription(), QStringLiteral("09:30:00"));
    // A row with state 1 leaves the active list just as a deleted row does; the signals below tell
    // the two apart.
    EXPECT_EQ(manager.FindById(done), nullptr);
    EXPECT_EQ(manager.FindById(deleted), nullptr);
    EXPECT_NE(manager.FindById(kept), nullptr);

    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toInt(), fresh);
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toInt(), done);
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toInt(), deleted);
    EXPECT_EQ(shownAdded.count(), 1);
    ASSERT_EQ(shownChanged.count(), 1);
    EXPECT_EQ(shownChanged.at(0).at(0).toInt(), edited);
    // One, not two: the row marked done is announced as completed and not as deleted.
    ASSERT_EQ(shownDeleted.count(), 1);
    EXPECT_EQ(shownDeleted.at(0).at(0).toInt(), deleted);

    // Nothing new: the next looks change nothing.
    w.check();
    w.check();
    // The spies count from their creation, so 3 is still the one added, one completed and one
    // deleted task of the first look.
    EXPECT_EQ(added.count() + completed.count() + removed.count(), 3);
    EXPECT_EQ(shownChanged.count(), 1);
}

TEST_F(StoreChangeWatcherTest, ANewKindBuildsItsTaskAnewAndAMissedRowIsListed) {
    CBaseClock* task = daily("备份");
    const int id = task->id();
    // Set before the row changes, to show below that the replacement object carries this moment
    // over.
    task->setLastHandled(WallTime::fromText(u"2024-01-01 07:00:00"));
    StoreChangeWatcher& w = watch();
    QSignalSpy missed(&manager, &CClockManager::missedTasksFound);
    // Type 2 is a different class, so the object itself has to be replaced. From the next look on,
    // the task is found by id and the old pointer is not used.
    otherWrites({QStringLiteral("update Clocks set clock_type = 2, appPath = '/bin/true' "
                                "where ID = %1")
                     .arg(id)});
    // A one-time task whose moment has passed: missed, as at a start.
    const int past = otherInserts(QStringLiteral("('昨天', 1, 0, '2023-12-31 08:00:00')"));
    w.check();

    const CBaseClock* rebuilt = manager.FindById(id);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(dynamic_cast<const CClockApp*>(rebuilt), nullptr);
    EXPECT_EQ(rebuilt->lastHandled().toText(), QStringLiteral("2024-01-01 07:00:00"));
    EXPECT_EQ(manager.FindById(past), nullptr);
    ASSERT_EQ(manager.LostTasks().size(), 1u);
    EXPECT_EQ(manager.LostTasks().front()->id(), past);
    // The missed row is announced once, and the rebuilt task adds no announcement of its own.
    EXPECT_EQ(missed.count(), 1);

    // The missed-task window's tasks stay as they are, whatever the row does.
    otherWrites({QStringLiteral("delete from Clocks where ID = %1").arg(past)});
    w.check();
    EXPECT_EQ(manager.LostTasks().size(), 1u);
}

TEST_F(StoreChangeWatcherTest, TheManagersOwnWritesChangeNothing) {
    // Saved as the editors save.
    TaskRequest request;
    request.title = QStringLiteral("午休");
    request.roundType = TaskCodes::kDaily;
    request.timeOfDay = QTime(12, 30);
    const std::optional<int> saved = request.save(manager, TaskRequest::Mode::Add).id;
    // An empty optional means that nothing was saved, and there would be no id to go on with.
    ASSERT_TRUE(saved);
    const int postponed = *saved;
    CBaseClock* once = add({{QStringLiteral("clock_type"), TaskCodes::kAlarm},
                            {QStringLiteral("round_type"), TaskCodes::kOnce},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 10:00:00")}});
    const int onceId = once->id();
    StoreChangeWatcher& w = watch();
    QSignalSpy shownChanged(&w, &StoreChangeWatcher::taskChangedElsewhere);
    QSignalSpy added(&manager, &CClockManager::taskAdded);

    // A repeating task's postponement lives in memory; a one-time task's is
    // written to its row on this connection.
    ASSERT_TRUE(manager.DelayById(postponed, 10));
    ASSERT_TRUE(manager.DelayById(onceId, 15));
    // Read after the postponement, so later looks are compared with the moment already written to
    // the row.
    const QString onceDue = manager.FindById(onceId)->GetDescription();
    w.check();
    EXPECT_EQ(shownChanged.count(), 0);

    // Another writer's unrelated row: the postponement survives, the one-time
    // task keeps its moment.
    otherInserts(QStringLiteral("('别的', 1, 1, '2020-01-01 12:00:00')"));
    // The foreign row gives the watcher something to take in. The daily task must come through
    // untouched, because its 600 seconds are not in its row and could not be read back from there.
    w.check();
    EXPECT_EQ(added.count(), 1);
    EXPECT_EQ(manager.FindById(postponed)->delaySeconds(), 600);
    EXPECT_EQ(manager.FindById(onceId)->GetDescription(), onceDue);
    // The saved daily task, the one-time task and the other writer's row.
    EXPECT_EQ(manager.ActiveTasks().size(), 3u);
}

TEST_F(StoreChangeWatcherTest, NotesWrittenElsewhereAreSignalled) {
    StoreChangeWatcher& w = watch();
    QSignalSpy notes(&w, &StoreChangeWatcher::notesChangedElsewhere);
    otherWrites({QStringLiteral("insert into tb_note (content) values ('买菜')")});
    w.check();
    // The signal reports that the notes changed; the test reads no note from it.
    EXPECT_EQ(notes.count(), 1);
    // A task row alone leaves the notes be.
    otherInserts(QStringLiteral("('别的', 1, 1, '2020-01-01 12:00:00')"));
    w.check();
    // The count is cumulative, so staying at 1 means that the second look raised no notes signal.
    EXPECT_EQ(notes.count(), 1);
}

}  // namespace
