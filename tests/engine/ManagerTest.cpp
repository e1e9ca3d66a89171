/*
 * Exercises the clock manager against real SQLite files. The ManagerTest cases use the shared
 * fixture: they insert rows, load or file them through the manager, move the hand-set clock, and
 * then compare the lists in memory with the stored columns. The ManagerOpenTest cases prepare a
 * Clocks.db of their own, close or lock it, and check what Open() loads or which failure message
 * it leaves. Several cases compare the table or the file's bytes before and after, since loading
 * bad data must not rewrite it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

#include "EngineFixture.h"
#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"

namespace {

// Records the actions instead of running them, and what the row said then.
class RecordingActions final : public TaskActions {
public:
    explicit RecordingActions(std::function<QString()> probe) : m_probe(std::move(probe)) {}
    void OpenProgram(const QString& path) override { log << QStringLiteral("open ") + path; }
    void PowerOff(int type) override {
        // The probe runs at the moment of the call, so the log keeps the row's state as it was
        // then, as in "off 2 state=1". Reading the row after the test's loop could not show which
        // came first, the completion or the power-off.
        log << QStringLiteral("off %1 %2").arg(type).arg(m_probe());
    }
    QStringList log;

private:
    std::function<QString()> m_probe;
};

// Turns the table into comparable bytes. The type ID beside each value makes a change of storage
// visible even when the text is equal, as with integer 1 and text "1". Ordering by ID keeps two
// dumps of the same rows identical.
QByteArray dump(QSqlDatabase db) {
    QByteArray out;
    QSqlQuery q(db);
    q.exec(QStringLiteral("select * from Clocks order by ID"));
    while (q.next()) {
        for (int i = 0; i < q.record().count(); ++i) {
            out += q.value(i).toString().toUtf8() + '|' + QByteArray::number(q.value(i).typeId()) +
                   ';';
        }
        out += '\n';
    }
    return out;
}

}  // namespace

using ManagerTest = EngineFixture;

TEST_F(ManagerTest, AnEmptyTableOpensWithEmptyLists) {
    EXPECT_TRUE(manager.ActiveTasks().empty());
    EXPECT_TRUE(manager.LostTasks().empty());
    EXPECT_TRUE(manager.DueTaskIds(at("2024-01-01 00:00:01")).isEmpty());
}

TEST_F(ManagerTest, LoadSortsPendingRowsIntoActiveAndMissed) {
    const auto row = [](int type, int round, const char* stop, int state = 0) {
        return QVariantMap{{QStringLiteral("clock_type"), type},
                           {QStringLiteral("round_type"), round},
                           {QStringLiteral("state"), state},
                           {QStringLiteral("start_time"), QStringLiteral("2024-01-01 00:00:00")},
                           {QStringLiteral("interval_Miniter"), 5},
                           {QStringLiteral("stop_date"), QString::fromLatin1(stop)}};
    };
    const int yesterday = insertRow(row(1, 0, "2024-02-29 08:00:00"));
    const int tomorrow = insertRow(row(1, 0, "2024-03-02 08:00:00"));
    const int dailyPast = insertRow(row(1, 1, "2020-01-01 08:00:00"));
    const int countdownPast = insertRow(row(5, 0, "2024-03-01 09:59:59"));
    const int birthday = insertRow(row(3, 4, "2024-01-01 08:00:00"));
    const int unknown = insertRow(row(8, 1, "2024-01-01 08:00:00"));
    const int done = insertRow(row(1, 0, "2024-03-02 08:00:00", 1));
    const int program = insertRow(row(2, 5, ""));
    const int powerOff = insertRow(row(4, 2, "2024-01-01 22:00:00"));
    // Ten o'clock on 1 March splits the rows. Those with round_type 0 whose stop_date has passed
    // are missed, even by one second as with 09:59:59, while the daily row from 2020 stays active
    // because its rule repeats. The program row needs no stop_date, having a start and an
    // interval. Types 3 and 8 and the row with state 1 end up in neither list.
    clock.set(at("2024-03-01 10:00:00"));
    manager.LoadClocks();

    QList<int> active;
    for (CBaseClock* task : manager.ActiveTasks()) {
        active << task->id();
    }
    // The active IDs are sorted because their order is not under test. The missed ones are
    // compared as they come, so their order is checked as well.
    std::sort(active.begin(), active.end());
    EXPECT_EQ(active, (QList<int>{tomorrow, dailyPast, program, powerOff}));
    QList<int> lost;
    for (const auto& task : manager.LostTasks()) {
        lost << task->id();
    }
    EXPECT_EQ(lost, (QList<int>{yesterday, countdownPast}));
    EXPECT_EQ(manager.FindById(birthday), nullptr);
    EXPECT_EQ(manager.FindById(unknown), nullptr);
    EXPECT_EQ(manager.FindById(done), nullptr);
    EXPECT_NE(dynamic_cast<CClockApp*>(manager.FindById(program)), nullptr);
    EXPECT_EQ(manager.FindById(program)->clockType(), TaskCodes::kProgram);

    // Loading again replaces the active list and leaves the missed one alone.
    manager.LoadClocks();
    EXPECT_EQ(manager.ActiveTasks().size(), 4u);
    EXPECT_EQ(manager.LostTasks().size(), 2u);
    EXPECT_TRUE(manager.RemoveLostById(yesterday));
    // The first call took the entry out of the missed list, so the same ID is no longer found.
    EXPECT_FALSE(manager.RemoveLostById(yesterday));
}

TEST_F(ManagerTest, DoneRowsOfMostKindsYieldNothing) {
    for (int type : {1, 2, 4}) {
        EXPECT_EQ(add({{QStringLiteral("clock_type"), type},
                       {QStringLiteral("round_type"), 1},
                       {QStringLiteral("state"), 1}}),
                  nullptr);
    }
    // A countdown is the exception: state 1 does not keep it from being filed. The size check
    // below confirms that it is the sole task in memory and that the three refused rows left
    // nothing behind.
    EXPECT_NE(add({{QStringLiteral("clock_type"), 5},
                   {QStringLiteral("round_type"), 0},
                   {QStringLiteral("state"), 1}}),
              nullptr);
    EXPECT_EQ(manager.ActiveTasks().size(), 1u);
}

TEST_F(ManagerTest, DeleteAndCompleteReachTheFile) {
    CBaseClock* a = add({{QStringLiteral("clock_type"), 1}, {QStringLiteral("round_type"), 1}});
    // IDs are copied while the tasks exist; after completion or deletion the pointers must not be
    // used.
    const int aId = a->id();
    CBaseClock* b = add({{QStringLiteral("clock_type"), 1},
                         {QStringLiteral("round_type"), 0},
                         {QStringLiteral("stop_date"), QStringLiteral("2030-01-01 00:00:00")}});
    const int bId = b->id();
    // Inserted straight into the table, past the manager, so this row exists in the file but has
    // no task in memory.
    const int absent = insertRow({{QStringLiteral("clock_type"), 3}});

    QSignalSpy completed(&manager, &CClockManager::taskCompleted);
    // Completing takes the task out of memory, which is why a second completion and a postponement
    // both return false. The signal count of one shows that the refused call announced nothing.
    // The row itself stays, with state 1, unlike a deleted one.
    EXPECT_TRUE(manager.CompleteById(bId));
    EXPECT_FALSE(manager.CompleteById(bId));
    EXPECT_FALSE(manager.DelayById(bId, 5));
    ASSERT_EQ(completed.count(), 1);
    EXPECT_EQ(completed.at(0).at(0).toInt(), bId);
    EXPECT_EQ(completed.at(0).at(1).toInt(), TaskCodes::kAlarm);
    EXPECT_EQ(manager.FindById(bId), nullptr);
    EXPECT_EQ(StoredValue::toInt32(column(bId, QStringLiteral("state"))), 1);

    EXPECT_TRUE(manager.DeleteTask(aId));
    EXPECT_EQ(manager.FindById(aId), nullptr);
    // column() returns a null value when no row has the ID, so a null ID means that the row is
    // gone.
    EXPECT_TRUE(column(aId, QStringLiteral("ID")).isNull());
    EXPECT_FALSE(manager.RemoveById(absent));
    EXPECT_TRUE(manager.DeleteTask(absent));  // not in memory, the row still goes
    EXPECT_TRUE(column(absent, QStringLiteral("ID")).isNull());

    // Nothing is lost or revived between runs.
    add({{QStringLiteral("clock_type"), 2},
         {QStringLiteral("round_type"), 1},
         {QStringLiteral("appPath"), QStringLiteral("/usr/bin/true")}});
    // A second manager on the same folder sees what reached the file. Of the four rows two were
    // deleted and one has state 1, so the program task alone is loaded.
    CClockManager again(clock);
    ASSERT_TRUE(again.Open(dir.path()));
    ASSERT_EQ(again.ActiveTasks().size(), 1u);
    EXPECT_EQ(dynamic_cast<CClockApp*>(again.ActiveTasks().front())->appPath(),
              QStringLiteral("/usr/bin/true"));
}

TEST_F(ManagerTest, ARefusedDeleteKeepsTheTaskScheduled) {
    const int id = add({{QStringLiteral("clock_type"), 1},
                        {QStringLiteral("round_type"), 1},
                        {QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:00:00")}})
                       ->id();
    QSqlQuery readOnly(manager.store().connection());
    ASSERT_TRUE(readOnly.exec(QStringLiteral("PRAGMA query_only = ON")));
    EXPECT_FALSE(manager.DeleteTask(id));
    // A task may leave memory only once its row is deleted. Dropped earlier, it would stay silent
    // for this run and come back at the next load.
    EXPECT_NE(manager.FindById(id), nullptr);
    ASSERT_TRUE(readOnly.exec(QStringLiteral("PRAGMA query_only = OFF")));
    EXPECT_TRUE(manager.DeleteTask(id));
    EXPECT_EQ(manager.FindById(id), nullptr);
}

TEST_F(ManagerTest, DuePassUsesTodaysLunarDate) {
    // Lunar 初一 of 2024's first month is 2024-02-10; a rule at midnight sees
    // the new day's lunar date in the first pass of that day.
    CBaseClock* task = add({{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 3},
                            {QStringLiteral("bCalendarType"), 1},
                            {QStringLiteral("round_days"), QStringLiteral("1,")},
                            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 00:00:00")}});
    clock.set(at("2024-02-09 23:59:59"));
    EXPECT_TRUE(manager.DueTaskIds(at("2024-02-09 23:59:59")).isEmpty());
    // The rule asks for day 1 of the lunar month at 00:00:00, and 10 February is that day. A lunar
    // date left over from the 9th would be day 30 of the month before, and the single matching
    // second would pass without the task being due.
    clock.set(at("2024-02-10 00:00:00"));
    EXPECT_EQ(manager.DueTaskIds(at("2024-02-10 00:00:00")), QList<int>{task->id()});
}

TEST_F(ManagerTest, DueProgramAndPowerOffTasksRunTheirActions) {
    // Declared before the lambda, which captures it by reference. The real ID is assigned once the
    // row exists, so the probe reads the right row when the power-off runs.
    int powerOffId = 0;
    RecordingActions actions([&] {
        return QStringLiteral("state=%1").arg(column(powerOffId, QStringLiteral("state")).toInt());
    });
    // The manager gets a pointer to a local object, which has to be alive whenever a task
    // executes.
    manager.setActions(&actions);
    CBaseClock* program =
        add({{QStringLiteral("clock_type"), 2},
             {QStringLiteral("round_type"), 0},
             {QStringLiteral("appPath"), QStringLiteral("/opt/a b/run")},
             {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")}});
    const int programId = program->id();
    CBaseClock* powerOff =
        add({{QStringLiteral("clock_type"), 4},
             {QStringLiteral("round_type"), 0},
             {QStringLiteral("poffType"), 2},
             {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:00")}});
    powerOffId = powerOff->id();
    // Its time is 08:01, but bringForwardWarm of 1 makes it due a minute early, at 08:00, together
    // with the other two. At that point it raises taskDue and powers nothing off, so the log holds
    // no "off 1" entry.
    CBaseClock* warned =
        add({{QStringLiteral("clock_type"), 4},
             {QStringLiteral("round_type"), 1},
             {QStringLiteral("poffType"), 1},
             {QStringLiteral("bringForwardWarm"), 1},
             {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:01:00")}});
    QSignalSpy due(&manager, &CClockManager::taskDue);
    clock.set(at("2024-01-01 08:00:00"));
    const QList<int> ids = manager.DueTaskIds(at("2024-01-01 08:00:00"));
    EXPECT_EQ(ids.size(), 3);
    for (int id : ids) {
        // Tasks are looked up again by ID on each turn, because executing a one-time task removes
        // it from the manager. Pointers collected before the loop could dangle.
        if (CBaseClock* task = manager.FindById(id)) {
            task->Execute();
        }
    }
    // The one-time power-off was completed before the computer went down.
    EXPECT_EQ(actions.log,
              (QStringList{QStringLiteral("open /opt/a b/run"), QStringLiteral("off 2 state=1")}));
    // Both one-time tasks have left memory, and the program's row is marked with state 1, so a
    // later load will not run it again.
    EXPECT_EQ(manager.FindById(programId), nullptr);
    EXPECT_EQ(manager.FindById(powerOffId), nullptr);
    EXPECT_EQ(StoredValue::toInt32(column(programId, QStringLiteral("state"))), 1);
    ASSERT_EQ(due.count(), 1);
    EXPECT_EQ(due.at(0).at(0).toInt(), warned->id());
}

TEST_F(ManagerTest, BadRowsLoadWithoutChangingAnything) {
    const QString huge(1 << 20, QChar(u'长'));
    // Each row spoils a different column: NULLs, text where a number belongs, day lists with junk
    // or 100000 commas, dates at the ends of the range, a negative interval, a name of 1048576
    // characters. The byte array is given its length because its first byte is zero, which would
    // otherwise end it at once.
    const QVariantMap rows[] = {
        {{QStringLiteral("clock_type"), 1}},  // every other column NULL
        {{QStringLiteral("clock_type"), 1},
         {QStringLiteral("round_type"), QStringLiteral("once")},
         {QStringLiteral("warm_sec"), QStringLiteral("lots")},
         {QStringLiteral("addDate"), QStringLiteral("today")}},
        {{QStringLiteral("clock_type"), QStringLiteral("1")},
         {QStringLiteral("round_type"), 2},
         {QStringLiteral("round_days"), QStringLiteral(",,x,,-3,\u00e9,99999999999999,")}},
        {{QStringLiteral("clock_type"), 1},
         {QStringLiteral("round_type"), 4},
         {QStringLiteral("every_month"), 2.5},
         {QStringLiteral("every_day"), QByteArray("\x00\xff", 2)}},
        {{QStringLiteral("clock_type"), 1},
         {QStringLiteral("round_type"), 5},
         {QStringLiteral("interval_Miniter"), -1},
         {QStringLiteral("start_time"), QStringLiteral("9999-12-31 23:59:59")}},
        {{QStringLiteral("clock_type"), 4},
         {QStringLiteral("round_type"), 0},
         {QStringLiteral("stop_date"), QStringLiteral("0001-01-01 00:00:00")},
         {QStringLiteral("bringForwardWarm"), 2147483647LL}},
        {{QStringLiteral("clock_type"), 5},
         {QStringLiteral("round_type"), 0},
         {QStringLiteral("clock_name"), huge},
         {QStringLiteral("stop_date"), QStringLiteral("9999-12-31 23:59:59")},
         {QStringLiteral("start_time"), 12}},
        {{QStringLiteral("clock_type"), 1},
         {QStringLiteral("round_type"), 3},
         {QStringLiteral("bCalendarType"), 1},
         {QStringLiteral("round_days"), QString(100000, u',')}},
    };
    for (const QVariantMap& row : rows) {
        insertRow(row);
    }
    // Taken before the load, so the comparison at the end covers loading, drawing and the passes
    // alike. A value that was normalised and written back would show up there.
    const QByteArray before = dump(manager.store().connection());
    clock.set(at("2024-03-01 10:00:00"));
    ASSERT_NO_THROW(manager.LoadClocks());
    // None of the rows may be dropped: whatever its columns hold, a row with a known type ends up
    // in one of the two lists.
    EXPECT_EQ(manager.ActiveTasks().size() + manager.LostTasks().size(), std::size(rows));
    for (CBaseClock* task : manager.ActiveTasks()) {
        task->GetDescription();
        task->DrawInfo();
    }
    // A day of passes over them neither fails nor fires.
    for (int s = 0; s < 86400; s += 7) {
        EXPECT_TRUE(manager.DueTaskIds(at("2024-03-01 10:00:00").addSecs(s)).isEmpty());
    }
    EXPECT_EQ(dump(manager.store().connection()), before);
}

TEST(ManagerOpenTest, ATableLackingAColumnIsIncompatible) {
    struct Case {
        const char* create;
        const char* insert;
    };
    const Case cases[] = {
        // interval row without its period column
        {"create table Clocks (ID integer primary key, clock_name text, clock_type integer, "
         "round_type integer, state integer default 0, addDate text, warm_voice text, warm_sec "
         "integer, "
         "bCalendarType integer, stop_date text, start_time text, clock_content text)",
         "insert into Clocks (clock_type, round_type) values (1, 5)"},
        // any row without addDate
        {"create table Clocks (ID integer primary key, clock_name text, clock_type integer, "
         "round_type integer, state integer default 0, warm_voice text, warm_sec integer, "
         "bCalendarType integer, stop_date text, clock_content text)",
         "insert into Clocks (clock_type, round_type) values (1, 1)"},
        // no Clocks table at all
        {"create table other (x integer)", "insert into other values (1)"},
    };
    for (const Case& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Clocks.db"));
        {
            // The inner block ends the life of the query and the database handle before
            // removeDatabase(), which Qt requires. The connection name can then be used again for
            // the next case.
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
            db.setDatabaseName(path);
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.create)));
            ASSERT_TRUE(q.exec(QString::fromLatin1(c.insert)));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("setup"));
        // Read after the setup connection has closed, so the bytes are final. The comparison below
        // shows that a refused table is neither upgraded nor given the absent columns.
        const QByteArray before = fileBytes(path);
        ManualClock clock;
        CClockManager manager(clock);
        EXPECT_FALSE(manager.Open(dir.path())) << c.create;
        EXPECT_EQ(manager.failureMessage(), CClockManager::incompatibleMessage());
        EXPECT_TRUE(manager.ActiveTasks().empty());
        EXPECT_EQ(fileBytes(path), before);
    }
    // An empty table of the old layout still opens.
}

namespace {

// A real task database of several pages, closed.
QByteArray taskDatabaseBytes(const QString& folder) {
    {
        ClockStore store;
        EXPECT_TRUE(store.OpenDatabase(folder));
        // Fifty rows of 500 characters at three UTF-8 bytes each make about 75000 bytes, well
        // above the 16384 that the damaged-page case asserts.
        for (int i = 0; i < 50; ++i) {
            insertClockRow(store.connection(),
                           {{QStringLiteral("clock_type"), 1},
                            {QStringLiteral("round_type"), 1},
                            {QStringLiteral("clock_content"), QString(500, QChar(u'闹'))}});
        }
    }
    return fileBytes(QDir(folder).filePath(QStringLiteral("Clocks.db")));
}

}  // namespace

// A file that is not a task database, or a damaged one, is not an older version:
// the user is told it cannot be opened, and the file stays as it is.
// Another connection keeps an older file locked (its upgrade needs the lock)
// longer than the manager waits, at every try: busy, never incompatible.
TEST(ManagerOpenTest, AFileLockedTooLongIsBusyNotIncompatible) {
    QTemporaryDir dir;
    {
        // Builds a current database, then takes it back to an older layout by dropping the trigger
        // and the table and lowering user_version. Opening it now needs an upgrade, and so a write
        // lock.
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
        QSqlQuery q(store.connection());
        ASSERT_TRUE(q.exec(QStringLiteral("drop trigger clock_handled_follows")));
        ASSERT_TRUE(q.exec(QStringLiteral("drop table clock_handled")));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = 1")));
    }
    {
        QSqlDatabase other =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("holder"));
        other.setDatabaseName(dir.filePath(QStringLiteral("Clocks.db")));
        ASSERT_TRUE(other.open());
        QSqlQuery hold(other);
        // Holds the lock until the COMMIT below, so the upgrade cannot get it however often it is
        // tried.
        ASSERT_TRUE(hold.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        ManualClock clock;
        CClockManager manager(clock);
        // Set before Open() so that its waiting ends after milliseconds; the holder runs in this
        // same thread and cannot release the lock meanwhile.
        manager.store().setBusyTimeout(50);
        EXPECT_FALSE(manager.Open(dir.path()));
        EXPECT_EQ(manager.failureMessage(), ClockStore::busyMessage());
        EXPECT_NE(manager.failureMessage(), CClockManager::incompatibleMessage());
        ASSERT_TRUE(hold.exec(QStringLiteral("COMMIT")));
        // Free again: it opens.
        EXPECT_TRUE(manager.Open(dir.path())) << manager.failureMessage().toStdString();
        hold.finish();
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("holder"));
}

TEST(ManagerOpenTest, UnreadableFilesGiveTheOpenFailureAndStayUnchanged) {
    QByteArray pattern(4096, '\0');
    for (int i = 0; i < pattern.size(); ++i) {
        // Computed bytes look random but are the same in every run, so a failure can be repeated.
        // They begin with 13 and 151.
        pattern[i] = char((i * 7919 + 13) % 251);
    }
    QTemporaryDir source;
    QByteArray overwritten = taskDatabaseBytes(source.path());
    ASSERT_GT(overwritten.size(), 4 * 4096);
    // Replaces bytes 8192 to 12287 and keeps the length. The start of the file, with the SQLite
    // header, stays intact, so the damage shows only when that page is read. The size assertion
    // above makes sure that the range lies inside the file.
    overwritten.replace(2 * 4096, 4096, pattern);  // a page of the task table
    // The empty file matters because SQLite accepts zero bytes as a new, empty database. The
    // manager has to refuse it instead of filling it with fresh tables.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty file", QByteArray()},
        {"random bytes", pattern},
        {"overwritten page", overwritten},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Clocks.db"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        ManualClock clock;
        CClockManager manager(clock);
        EXPECT_FALSE(manager.Open(dir.path())) << c.name;
        EXPECT_EQ(manager.failureMessage(), QStringLiteral("打开数据失败！")) << c.name;
        // Closed before the file is compared, so that nothing the connection still holds affects
        // the result. The folder listing then shows that no journal or copy was left beside it.
        manager.store().Close();
        EXPECT_EQ(fileBytes(path), c.bytes) << c.name;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Clocks.db")})
            << c.name;
    }
}

// Access random numbering makes negative keys; a key that is no 32-bit integer
// costs its own row only.
TEST(ManagerOpenTest, LoadsEveryRowWithA32BitIdAndSkipsTheOthers) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clocks.db"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // An ID column of no type holds whatever was written to it.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "create table Clocks (ID, clock_name text, clock_type integer, clock_content text, "
            "round_type integer, state integer default 0, addDate text, warm_voice text, "
            "warm_sec integer default 0, bCalendarType integer default 0, stop_date text, "
            "round_days text, every_month integer, every_day integer, start_time text, "
            "interval_Miniter integer, appPath text, bringForwardWarm integer, poffType "
            "integer)")));
        // Four values fit 32 bits, both limits included. The rest are one past either limit, a
        // text, a fraction and a NULL. As the column has no type, SQLite keeps "7" as text instead
        // of turning it into a number.
        const QVariant ids[] = {-2147483648LL,       -5,           0,
                                2147483647LL,        2147483648LL, -2147483649LL,
                                QStringLiteral("7"), 1.5,          QVariant()};
        for (const QVariant& id : ids) {
            q.prepare(
                QStringLiteral("insert into Clocks (ID, clock_type, round_type, stop_date) "
                               "values (?, 1, 1, '2024-01-01 08:00:00')"));
            q.addBindValue(id);
            ASSERT_TRUE(q.exec());
        }
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    ManualClock clock;
    CClockManager manager(clock);
    ASSERT_TRUE(manager.Open(dir.path())) << manager.failureMessage().toStdString();
    QList<int> loaded;
    for (const CBaseClock* task : manager.ActiveTasks()) {
        loaded << task->id();
    }
    std::sort(loaded.begin(), loaded.end());
    // The smallest int is written as a subtraction because 2147483648 on its own does not fit an
    // int, so negating it would give a wider type.
    EXPECT_EQ(loaded, (QList<int>{-2147483647 - 1, -5, 0, 2147483647}));
}

TEST(ManagerOpenTest, AnIdTwiceInATableWithoutItsKeyLoadsTheFirstRowOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clocks.db"));
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("setup"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        // Made by hand: ID is no primary key, so nothing stops a repeat.
        ASSERT_TRUE(q.exec(QStringLiteral(
            "create table Clocks (ID integer, clock_name text, clock_type integer, "
            "clock_content text, round_type integer, state integer default 0, addDate text, "
            "warm_voice text, warm_sec integer default 0, bCalendarType integer default 0, "
            "stop_date text, round_days text, every_month integer, every_day integer, "
            "start_time text, interval_Miniter integer, appPath text, bringForwardWarm integer, "
            "poffType integer)")));
        // The repeated 7 comes after the 8, and the names differ, so the result tells which of the
        // two rows was kept and that the duplicate did not end the load.
        for (const char* row : {"(7, '第一个')", "(8, '另一个')", "(7, '第二个')"}) {
            ASSERT_TRUE(q.exec(QStringLiteral("insert into Clocks (ID, clock_name) values ") +
                               QString::fromUtf8(row)));
        }
        // One statement gives all three rows the same valid rule. The second 7 can therefore be
        // left out for its ID alone.
        ASSERT_TRUE(
            q.exec(QStringLiteral("update Clocks set clock_type = 1, round_type = 1, stop_date = "
                                  "'2100-01-01 08:00:00'")));
        q.finish();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("setup"));
    ManualClock clock;
    CClockManager manager(clock);
    ASSERT_TRUE(manager.Open(dir.path())) << manager.failureMessage().toStdString();
    QStringList loaded;
    for (const CBaseClock* task : manager.ActiveTasks()) {
        loaded << QStringLiteral("%1 %2").arg(task->id()).arg(task->name());
    }
    // Sorted by text because the order of the active list is not under test; the leading digit
    // puts 7 before 8.
    loaded.sort();
    EXPECT_EQ(loaded, (QStringList{QStringLiteral("7 第一个"), QStringLiteral("8 另一个")}));
}
