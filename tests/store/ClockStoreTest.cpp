/*
 * Checks the task and note store against real SQLite files in temporary folders. The first group
 * runs on the shared fixture's open store: rows go in through record sets or the insert helpers,
 * the store's own statements change them, and the results are read back. The second group opens
 * stores by hand on missing, foreign or damaged files, and compares the file's bytes before and
 * after to show that a failed open changes nothing. The last test covers the creation of the file
 * by itself.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSqlRecord>
#include <thread>

#include "StoreFixture.h"
#include "alarmdesk/store/ClockSchema.h"
#include "alarmdesk/store/StoredValue.h"
#include "support/TestEnvironment.h"

namespace {

// The names come in the table's own order, and a missing table gives an empty list. Comparing this
// with the schema's list therefore catches a missing, extra or misplaced column alike.
QStringList tableColumns(QSqlDatabase db, const QString& table) {
    QStringList names;
    const QSqlRecord record = db.record(table);
    for (int i = 0; i < record.count(); ++i) {
        names << record.fieldName(i);
    }
    return names;
}

QStringList schemaColumns(const QList<ClockSchema::Column>& columns) {
    QStringList names;
    for (const auto& c : columns) {
        names << c.name;
    }
    return names;
}

}  // namespace

using ClockStoreTest = StoreFixture;

TEST_F(ClockStoreTest, NewFileHasBothTablesWithEveryColumn) {
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("Clocks.db"))));
    EXPECT_EQ(tableColumns(store.connection(), QStringLiteral("Clocks")),
              schemaColumns(ClockSchema::clocksColumns()));
    EXPECT_EQ(tableColumns(store.connection(), QStringLiteral("tb_note")),
              schemaColumns(ClockSchema::notesColumns()));
    // Only the database and, while it is open, its log are left in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
              (QStringList{QStringLiteral("Clocks.db"), QStringLiteral("Clocks.db-shm"),
                           QStringLiteral("Clocks.db-wal")}));
}

// Columns left out of the insert fall into two groups: some read back as a default such as 0,
// others, like warm_voice, stay null. Code reading a row has to cope with both.
TEST_F(ClockStoreTest, RowsWrittenWithFewColumnsTakeTheDefaults) {
    // What the countdown tab writes.
    const int id =
        insertClock({{QStringLiteral("clock_name"), QStringLiteral("考试")},
                     {QStringLiteral("clock_type"), 5},
                     {QStringLiteral("round_type"), 0},
                     {QStringLiteral("start_time"), QStringLiteral("2024-01-01 08:00:00")},
                     {QStringLiteral("stop_date"), QStringLiteral("2024-06-07 09:00:00")}});
    RecordSet rs = store.OpenPendingClocks();
    ASSERT_TRUE(rs.isOpen());
    ASSERT_FALSE(rs.isEmpty());
    EXPECT_EQ(StoredValue::toInt32(rs.value(QStringLiteral("ID"))), id);
    EXPECT_EQ(StoredValue::toInt32(rs.value(QStringLiteral("state"))), 0);
    EXPECT_EQ(StoredValue::toInt32(rs.value(QStringLiteral("warm_sec"))), 0);
    EXPECT_FALSE(StoredValue::toBool(rs.value(QStringLiteral("bCalendarType"))));
    EXPECT_TRUE(rs.value(QStringLiteral("warm_voice")).isNull());
    const WallTime added = StoredValue::toWallTime(rs.value(QStringLiteral("addDate")));
    EXPECT_TRUE(added.isValid());
    // The date added was not given either; it is filled in from the real clock, so a minute's
    // tolerance is allowed.
    EXPECT_LT(qAbs(added.secsTo(WallTime::fromDateTime(QDateTime::currentDateTime()))), 60);
    // Stepping past the first row must reach the end, which shows that the insert made exactly one
    // row.
    rs.moveNext();
    EXPECT_TRUE(rs.atEnd());
}

TEST_F(ClockStoreTest, StatementsOnTasks) {
    // Two tasks of different clock_type, so that each query below can be seen to pick one and
    // leave the other.
    const int alarm =
        insertClock({{QStringLiteral("clock_type"), 1}, {QStringLiteral("round_type"), 0}});
    const int app =
        insertClock({{QStringLiteral("clock_type"), 2}, {QStringLiteral("round_type"), 1}});
    EXPECT_TRUE(store.OpenDoneClocks(1).isEmpty());

    EXPECT_TRUE(store.MarkClockDone(alarm));
    // The argument selects by clock_type: 1 finds the finished alarm, while 2 finds nothing
    // because the other task is still pending.
    RecordSet done = store.OpenDoneClocks(1);
    ASSERT_FALSE(done.isEmpty());
    EXPECT_EQ(StoredValue::toInt32(done.value(QStringLiteral("ID"))), alarm);
    done.close();
    EXPECT_TRUE(store.OpenDoneClocks(2).isEmpty());

    RecordSet pending = store.OpenPendingClocks();
    ASSERT_FALSE(pending.isEmpty());
    EXPECT_EQ(StoredValue::toInt32(pending.value(QStringLiteral("ID"))), app);
    pending.close();

    EXPECT_TRUE(store.SetClockStopDate(app, WallTime::fromText(u"2024-03-01 08:30:00")));
    EXPECT_EQ(column(app, QStringLiteral("stop_date")).toString(),
              QStringLiteral("2024-03-01 08:30:00"));
    // An invalid time is refused and the date stored before it stays, so a task cannot lose its
    // due moment this way.
    EXPECT_FALSE(store.SetClockStopDate(app, WallTime()));
    EXPECT_EQ(column(app, QStringLiteral("stop_date")).toString(),
              QStringLiteral("2024-03-01 08:30:00"));

    EXPECT_TRUE(store.DeleteClock(app));
    EXPECT_TRUE(store.OpenClockById(app, ClockStore::Access::ReadOnly).isEmpty());
    EXPECT_TRUE(store.DeleteClock(app));  // an absent row is no error
}

// The waking tasks are IDs of rows: none for a missing row, and a deleted
// row takes its mark along, so an ID used again does not wake the computer.
TEST_F(ClockStoreTest, WakingTasksFollowTheirRows) {
    const int first = insertClockRow(store.connection(), {{QStringLiteral("clock_type"), 1}});
    const int second = insertClockRow(store.connection(), {{QStringLiteral("clock_type"), 1}});
    ASSERT_TRUE(store.SetWakesComputer(first, true));
    ASSERT_TRUE(store.SetWakesComputer(second, true));
    // Marking a task twice succeeds and still leaves one mark.
    ASSERT_TRUE(store.SetWakesComputer(second, true));
    // Marking an absent row reports success too, but the set read next does not contain its ID.
    ASSERT_TRUE(store.SetWakesComputer(second + 100, true));
    EXPECT_EQ(store.ReadWakingTasks(), (QSet<int>{first, second}));
    ASSERT_TRUE(store.SetWakesComputer(first, false));
    EXPECT_EQ(store.ReadWakingTasks(), QSet<int>{second});
    // Only the row is deleted here, without clearing the mark first; the mark has to go with it.
    ASSERT_TRUE(store.DeleteClock(second));
    EXPECT_TRUE(store.ReadWakingTasks().isEmpty());
}

TEST_F(ClockStoreTest, NotesKeepTheirOrderAndTexts) {
    // The note added first gets ID 1 and the text 第二, the next one ID 2 and 第一, so the texts run
    // against the order of adding.
    for (const QString& text : {QStringLiteral("第二"), QStringLiteral("第一")}) {
        RecordSet rs = store.OpenNewNote();
        rs.addNew();
        rs.setValue(QStringLiteral("content"), text);
        rs.update();
        // The edit date was never set here; the store supplies it, and the same record set can
        // read it straight after the update.
        EXPECT_TRUE(StoredValue::toWallTime(rs.value(QStringLiteral("lastEditDate"))).isValid());
    }
    {
        RecordSet rs = store.OpenNoteById(1, ClockStore::Access::Updatable);
        ASSERT_FALSE(rs.isEmpty());
        // A date far ahead makes note 1 the latest edited beyond doubt. It is then expected last,
        // so listing by rising ID or by newest edit first would fail.
        rs.setValue(QStringLiteral("lastEditDate"), WallTime::fromText(u"2099-01-01 00:00:00"));
        rs.update();
    }
    QStringList order;
    for (RecordSet rs = store.OpenNotes(); !rs.atEnd(); rs.moveNext()) {
        order << rs.value(QStringLiteral("content")).toString();
    }
    EXPECT_EQ(order, (QStringList{QStringLiteral("第一"), QStringLiteral("第二")}));
    EXPECT_TRUE(store.DeleteNote(2));
    EXPECT_TRUE(store.OpenNoteById(2, ClockStore::Access::ReadOnly).isEmpty());
    EXPECT_FALSE(store.OpenNoteById(1, ClockStore::Access::ReadOnly).isEmpty());
}

TEST_F(ClockStoreTest, ValuesAreBoundNotSpliced) {
    // The quote and semicolon would end the text and start a second statement if the title were
    // pasted into the SQL. Bound as a value, it must come back character for character.
    const QString title = QStringLiteral("x'; drop table Clocks; -- \"#2024-01-01#");
    RecordSet rs = store.OpenNewClock();
    rs.addNew();
    rs.setValue(QStringLiteral("clock_name"), title);
    rs.update();
    const int id = StoredValue::toInt32(rs.value(QStringLiteral("ID")));
    rs.close();
    EXPECT_EQ(column(id, QStringLiteral("clock_name")).toString(), title);
}

TEST_F(ClockStoreTest, ChangesSurviveReopening) {
    const int id = insertClock({{QStringLiteral("clock_type"), 1},
                                {QStringLiteral("clock_name"), QStringLiteral("喝水")}});
    EXPECT_TRUE(store.MarkClockDone(id));
    // The first store is closed before the second opens, so what is read below comes from the file
    // and not from a shared connection.
    store.Close();
    EXPECT_FALSE(store.isOpen());
    ClockStore again;
    ASSERT_TRUE(again.OpenDatabase(dir.path()));
    RecordSet rs = again.OpenClockById(id, ClockStore::Access::ReadOnly);
    ASSERT_FALSE(rs.isEmpty());
    EXPECT_EQ(rs.value(QStringLiteral("clock_name")).toString(), QStringLiteral("喝水"));
    EXPECT_EQ(StoredValue::toInt32(rs.value(QStringLiteral("state"))), 1);
}

// A Qt database connection may be used only in the thread that created it. The store therefore has
// to give the worker another one, which the differing connection names show.
TEST_F(ClockStoreTest, EachThreadUsesItsOwnConnection) {
    const int id =
        insertClock({{QStringLiteral("clock_type"), 2}, {QStringLiteral("round_type"), 0}});
    // The UI thread keeps a read open while another thread writes.
    RecordSet reading = store.OpenPendingClocks();
    ASSERT_FALSE(reading.isEmpty());
    reading.close();
    bool marked = false;
    QString otherName;
    std::thread worker([&] {
        marked = store.MarkClockDone(id);
        otherName = store.connection().connectionName();
    });
    // The worker writes both locals by reference, so they may be read only after the join.
    worker.join();
    EXPECT_TRUE(marked);
    EXPECT_NE(otherName, store.connection().connectionName());
    // Read on this thread's connection, so the worker's change must have been committed.
    EXPECT_EQ(StoredValue::toInt32(column(id, QStringLiteral("state"))), 1);
}

TEST(ClockStoreOpenTest, MissingFolderFailsAndCreatesNothing) {
    QTemporaryDir dir;
    // Only the path is made up, never the folder; the store must fail rather than create it.
    const QString folder = dir.filePath(QStringLiteral("absent"));
    ClockStore store;
    EXPECT_FALSE(store.OpenDatabase(folder));
    EXPECT_FALSE(store.isOpen());
    EXPECT_FALSE(QFile::exists(folder));
    EXPECT_EQ(ClockStore::openFailedMessage(), QStringLiteral("打开数据失败！"));
}

TEST(ClockStoreOpenTest, DefaultFolderIsTheDataFolder) {
    ClockStore store;
    ASSERT_TRUE(store.OpenDatabase());
    // The default folder has to lie under the test's private home, or the test would open the
    // user's own database.
    EXPECT_TRUE(store.filePath().startsWith(velmora::test::isolatedHome()));
    EXPECT_TRUE(store.filePath().endsWith(QStringLiteral("/velmora/alarmdesk/Clocks.db")));
}

TEST(ClockStoreOpenTest, FilesThatAreNotDatabasesStayUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clocks.db"));
    QByteArray random(64 * 1024, '\0');
    // The fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator gen(7);
    for (char& c : random) {
        c = char(gen.bounded(256));
    }
    const QByteArray contents[] = {
        random, QByteArray("Standard Jet DB\0not really", 26),
        QByteArray("SQLite format 3\0") + random.left(200),  // a torn header
    };
    for (const QByteArray& bytes : contents) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        ClockStore store;
        EXPECT_FALSE(store.OpenDatabase(dir.path()));
        EXPECT_FALSE(store.lastError().isEmpty());
        // Closed before the comparison, so that anything the store might still write on closing is
        // caught as well.
        store.Close();
        EXPECT_EQ(fileBytes(path), bytes);
        // No log or other side file may be left next to the refused one.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files),
                  QStringList{QStringLiteral("Clocks.db")});
    }
}

TEST(ClockStoreOpenTest, AFolderNamedLikeTheFileFails) {
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Clocks.db")));
    ClockStore store;
    EXPECT_FALSE(store.OpenDatabase(dir.path()));
}

TEST(ClockStoreOpenTest, ADatabaseOfAnotherLayoutOpensButItsQueriesFail) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clocks.db"));
    {
        // The handle lives in its own block because removeDatabase expects that no QSqlDatabase
        // object still uses the connection.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery(db).exec(QStringLiteral("create table other (x integer)"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    const QByteArray before = fileBytes(path);
    ClockStore store;
    // Opening succeeds on any readable database, here one without the Clocks table. The missing
    // table shows only when a query runs, so callers must check each result as well as the open.
    ASSERT_TRUE(store.OpenDatabase(dir.path()));
    EXPECT_FALSE(store.OpenPendingClocks().isOpen());
    EXPECT_FALSE(store.MarkClockDone(1));
    store.Close();
    // The tables the store needs are not added to a file that already exists.
    EXPECT_EQ(fileBytes(path), before);
}

TEST(ClockSchemaTest, CreatingRefusesAnExistingFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Clocks.db"));
    QString error;
    ASSERT_TRUE(ClockSchema::createDatabaseFile(path, &error)) << error.toStdString();
    const QByteArray made = fileBytes(path);
    // The second call meets the file made by the first. It must report an error and leave the
    // bytes alone, since creating over it would wipe the user's tasks.
    EXPECT_FALSE(ClockSchema::createDatabaseFile(path, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(path), made);
}
