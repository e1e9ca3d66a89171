// The layout version of Clocks.db (PRAGMA user_version): new files carry the
// current one, older files are upgraded with every row kept, newer files are
// refused and left alone.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtEndian>

#include "alarmdesk/store/ClockSchema.h"
#include "alarmdesk/store/ClockStore.h"
#include "store/TestRows.h"

namespace {

// Runs `statements` on the file through a connection of its own, closed after.
void runOnFile(const QString& path, const QStringList& statements) {
    {
        // The connection has a name of its own because adding one under a name already in use
        // replaces the earlier connection.
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
        db.setDatabaseName(path);
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        for (const QString& statement : statements) {
            EXPECT_TRUE(q.exec(statement))
                << statement.toStdString() << ": " << q.lastError().text().toStdString();
        }
        q.finish();
        db.close();
    }
    // The query and the database handle ended with the block above. Qt warns when a connection is
    // removed while such objects still refer to it, and they stop working.
    QSqlDatabase::removeDatabase(QStringLiteral("raw"));
}

// Every row of both tables, as text.
QStringList dump(const QSqlDatabase& db) {
    QStringList rows;
    QSqlQuery q(db);
    for (const QString& table : {ClockSchema::clocksTable(), ClockSchema::notesTable()}) {
        // A file without the notes table simply adds no rows, so its dump equals one taken after
        // an upgrade has added that table empty.
        if (!db.tables().contains(table)) {
            continue;
        }
        // The order by ID makes two dumps of the same rows equal as lists.
        EXPECT_TRUE(q.exec(QStringLiteral("select * from %1 order by ID").arg(table)));
        while (q.next()) {
            QStringList values;
            for (int i = 0; i < q.record().count(); ++i) {
                // The field name goes in with the value, as in "clock_name=起床", so a renamed,
                // moved or added column changes the dump too.
                values << q.record().fieldName(i) + u'=' + q.value(i).toString();
            }
            rows << values.join(u'|');
        }
    }
    return rows;
}

int pragma(const QSqlDatabase& db, const QString& name) {
    QSqlQuery q(db);
    // ASSERT_* works only in functions that return void, so the helpers that return a value check
    // with EXPECT_* and carry on. The next() is part of the check because it puts the query on the
    // row read below.
    EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA ") + name) && q.next());
    return q.value(0).toInt();
}

QString journalMode(const QSqlDatabase& db) {
    QSqlQuery q(db);
    EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
    return q.value(0).toString();
}

// Each test starts with an empty temporary folder. writeFile() puts a file of a chosen version
// there, rowsOf() records its rows without going through the store, and the test then lets a
// ClockStore open it and compares.
class SchemaVersionTest : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(ClockStore::fileName()); }

    // A file of the program's layout holding tasks and a note, at `version`,
    // written the way files were before they carried a version (rollback
    // journal, no log beside them).
    void writeFile(int version, bool withNotes = true) {
        ASSERT_TRUE(ClockSchema::createDatabaseFile(path()));
        // Three tasks and one note. In a new file the tasks get the IDs 1 to 3 in this order, and
        // a test below relies on ID 1 being there.
        QStringList statements = {
            QStringLiteral("insert into Clocks (clock_name, clock_type, round_type, stop_date) "
                           "values ('起床', 1, 1, '2024-03-01 07:00:00')"),
            QStringLiteral("insert into Clocks (clock_name, clock_type, round_type, state, "
                           "round_days) values ('开会', 1, 3, 1, '2,4,6,')"),
            QStringLiteral("insert into Clocks (clock_name, clock_type, appPath) "
                           "values ('备份', 2, '/usr/bin/true')"),
            QStringLiteral("insert into tb_note (content) values ('买菜')"),
            QStringLiteral("PRAGMA user_version = %1").arg(version),
        };
        if (!withNotes) {
            statements << QStringLiteral("drop table tb_note");
        }
        // The file was created in the current layout and is cut back from there. The cuts add up:
        // versions 0 and 1 lose both side tables, version 2 loses only clock_wake, and 3 or above
        // keeps both.
        if (version < 3) {
            // Files before the side table of the tasks that wake the computer.
            statements << QStringLiteral("drop trigger clock_wake_follows")
                       << QStringLiteral("drop table clock_wake");
        }
        // Leaving write-ahead log mode folds the log into the file and removes it. SQLite does not
        // allow that switch inside a transaction; here each statement commits by itself.
        if (version < 2) {
            // Files before the side table of handled occurrences.
            statements << QStringLiteral("drop trigger clock_handled_follows")
                       << QStringLiteral("drop table clock_handled")
                       << QStringLiteral("PRAGMA journal_mode = DELETE");
        }
        runOnFile(path(), statements);
    }

    // Reads the file over a plain connection, since opening it through ClockStore would upgrade
    // it. The connection is closed and removed before the return, so it holds no lock when a store
    // opens the file next.
    QStringList rowsOf(const QString& file) {
        QStringList rows;
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("dump"));
            db.setDatabaseName(file);
            EXPECT_TRUE(db.open());
            rows = dump(db);
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("dump"));
        return rows;
    }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(SchemaVersionTest, ANewFileCarriesTheCurrentVersion) {
    // The folder is still empty, so opening has to create the file.
    ClockStore store;
    ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
    EXPECT_EQ(pragma(store.connection(), QStringLiteral("user_version")), ClockSchema::kVersion);
}

TEST_F(SchemaVersionTest, AnUnversionedFileIsUpgradedWithEveryRow) {
    for (const bool withNotes : {true, false}) {
        SCOPED_TRACE(withNotes ? "with notes" : "without the notes table");
        // The first pass finds nothing to remove; the second clears away the file that the first
        // one upgraded, so writeFile() starts from none.
        QFile::remove(path());
        writeFile(0, withNotes);
        const QStringList before = rowsOf(path());
        // Three tasks, plus the note if its table exists. Checking the count keeps two empty dumps
        // from passing as equal below.
        ASSERT_EQ(before.size(), withNotes ? 4 : 3);

        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
        EXPECT_EQ(pragma(store.connection(), QStringLiteral("user_version")),
                  ClockSchema::kVersion);
        // writeFile() left this version in rollback-journal mode, so "wal" shows that opening
        // switched it.
        EXPECT_EQ(journalMode(store.connection()), QStringLiteral("wal"));
        EXPECT_EQ(dump(store.connection()), before);
        // The notes table the file lacked is there and takes notes.
        EXPECT_TRUE(store.OpenNewNote().isOpen());
        store.Close();
        // Read again over an independent connection, which shows that the rows are in the file
        // after closing. Opening a set for a new note above added no row.
        EXPECT_EQ(rowsOf(path()), before);
    }
}

TEST_F(SchemaVersionTest, EachOlderVersionIsUpgradedAndTakesWakingTasks) {
    for (const int version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        QFile::remove(path());
        writeFile(version);
        const QStringList before = rowsOf(path());

        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
        EXPECT_EQ(pragma(store.connection(), QStringLiteral("user_version")),
                  ClockSchema::kVersion);
        EXPECT_EQ(dump(store.connection()), before);
        // dump() covers only the tasks and the notes, so the side table is checked through the
        // store: empty after the upgrade, then holding the first task that writeFile() inserted.
        EXPECT_TRUE(store.ReadWakingTasks().isEmpty());
        ASSERT_TRUE(store.SetWakesComputer(1, true)) << store.lastError().toStdString();
        EXPECT_EQ(store.ReadWakingTasks(), QSet<int>{1});
        store.Close();
    }
}

TEST_F(SchemaVersionTest, AFailedUpgradeLeavesTheFileAsItWas) {
    // Without tb_note the upgrade has to create it. Were the table there, the index below could
    // not take its name, as SQLite keeps tables and indexes in one namespace.
    writeFile(0, false);
    // An index with the notes table's name: creating the table fails.
    runOnFile(path(), {QStringLiteral("create index tb_note on Clocks(state)")});
    const QByteArray before = fileBytes(path());

    ClockStore store;
    EXPECT_FALSE(store.OpenDatabase(dir.path()));
    EXPECT_EQ(store.failureMessage(), ClockStore::openFailedMessage());
    store.Close();
    // Comparing bytes is stricter than comparing rows: a changed version or journal mode in the
    // file header would show as well. The listing after it shows that no log or journal stays
    // behind.
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{ClockStore::fileName()});
}

TEST_F(SchemaVersionTest, ANewerFileIsRefusedAndNotTouched) {
    // At this version writeFile() cuts nothing, so the layout is the current one and the refusal
    // can rest only on the number.
    writeFile(ClockSchema::kVersion + 1);
    const QByteArray before = fileBytes(path());

    ClockStore store;
    EXPECT_FALSE(store.OpenDatabase(dir.path()));
    EXPECT_FALSE(store.isOpen());
    const QString message = store.failureMessage();
    // The general text comes first and the detail after it, with the version found in the file.
    EXPECT_TRUE(message.startsWith(ClockStore::openFailedMessage())) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("更新版本"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QString::number(ClockSchema::kVersion + 1)));
    store.Close();
    EXPECT_EQ(fileBytes(path()), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{ClockStore::fileName()});

    // The refusal is not remembered for a file that opens.
    QTemporaryDir other;
    ASSERT_TRUE(store.OpenDatabase(other.path()));
    EXPECT_EQ(store.failureMessage(), ClockStore::openFailedMessage());
}

TEST_F(SchemaVersionTest, ANewerVersionOnlyInTheLogIsRefusedWithFileAndLogAsTheyWere) {
    writeFile(ClockSchema::kVersion);
    // A later program raised the version in write-ahead log mode; the change
    // sits in the log, not yet folded into the file. The two are copied while
    // the writer still holds them, so its own close cannot fold them.
    QTemporaryDir copy;
    const QString file = copy.filePath(ClockStore::fileName());
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("later"));
        db.setDatabaseName(path());
        ASSERT_TRUE(db.open());
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode = WAL")));
        // SQLite folds the log into the file by itself once the log has grown to a set size; 0
        // turns that off.
        EXPECT_TRUE(q.exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0")));
        EXPECT_TRUE(
            q.exec(QStringLiteral("PRAGMA user_version = %1").arg(ClockSchema::kVersion + 8)));
        q.finish();
        EXPECT_TRUE(QFile::copy(path(), file));
        // The shared-memory file beside the log is not needed in the copy, because SQLite rebuilds
        // it from the log.
        EXPECT_TRUE(QFile::copy(path() + QStringLiteral("-wal"), file + QStringLiteral("-wal")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("later"));
    const QByteArray before = fileBytes(file);
    const QByteArray log = fileBytes(file + QStringLiteral("-wal"));
    ASSERT_FALSE(log.isEmpty());
    // An SQLite file keeps user_version big-endian in the four bytes from offset 60 of its header.
    // Finding the current version there confirms the setup: the file alone looks current, and only
    // the log tells otherwise.
    ASSERT_EQ(qFromBigEndian<qint32>(before.constData() + 60), ClockSchema::kVersion);

    ClockStore store;
    EXPECT_FALSE(store.OpenDatabase(copy.path()));
    EXPECT_TRUE(store.failureMessage().contains(QString::number(ClockSchema::kVersion + 8)))
        << store.failureMessage().toStdString();
    store.Close();
    // An ordinary close of the last connection would fold the log into the file and delete it, so
    // a refusing store has to avoid that too.
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_EQ(fileBytes(file + QStringLiteral("-wal")), log);
}
