#include <gtest/gtest.h>

#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <csignal>

#include "alarmdesk/store/ClockSchema.h"
#include "alarmdesk/store/ClockStore.h"
#include "store/TestRows.h"

namespace {

constexpr int kRowsPerTransaction = 20;

QSet<int> storedIds(ClockStore& store) {
    QSet<int> ids;
    QSqlQuery q(store.connection());
    EXPECT_TRUE(q.exec(QStringLiteral("select ID from Clocks")));
    while (q.next()) {
        ids.insert(q.value(0).toInt());
    }
    return ids;
}

// Adds the IDs of a "committed ..." line; true for a "pending" line.
bool readLine(const QByteArray& line, QSet<int>* committed) {
    const QList<QByteArray> words = line.trimmed().split(' ');
    if (words.value(0) == "committed") {
        for (qsizetype i = 1; i < words.size(); ++i) {
            committed->insert(words[i].toInt());
        }
    }
    return words.value(0) == "pending";
}

// A file of layout version 1 (before the side table), as that program left it:
// its own journal mode, no log beside it.
void writeVersionOneFile(const QString& folder, const char* journalMode) {
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(folder));
        insertClockRow(store.connection(), {{QStringLiteral("clock_name"), QStringLiteral("起床")},
                                            {QStringLiteral("clock_type"), 1}});
        QSqlQuery q(store.connection());
        for (const QString& statement :
             {QStringLiteral("drop trigger clock_handled_follows"),
              QStringLiteral("drop table clock_handled"), QStringLiteral("PRAGMA user_version = 1"),
              QStringLiteral("PRAGMA journal_mode = %1").arg(QLatin1String(journalMode))}) {
            ASSERT_TRUE(q.exec(statement)) << statement.toStdString();
        }
    }
}

// Another program holding the file's lock for `ms`; started once it holds it.
void lockFileFor(QProcess& locker, const QString& folder, int ms) {
    locker.start(QStringLiteral(VELMORA_STORE_WRITER),
                 {QStringLiteral("lock"), folder, QString::number(ms)});
    ASSERT_TRUE(locker.waitForReadyRead(10000)) << locker.readAllStandardError().data();
    ASSERT_EQ(locker.readLine().trimmed(), QByteArray("locked"));
}

int layoutVersion(ClockStore& store) {
    QSqlQuery q(store.connection());
    return q.exec(QStringLiteral("PRAGMA user_version")) && q.next() ? q.value(0).toInt() : -1;
}

}  // namespace

// A file another program keeps locked is waited for; one locked longer is
// busy (its own message), never damaged, and left as it was. An older file
// needs the lock to be upgraded; in rollback-journal mode even reading does.
TEST(StoreRecoveryTest, AFileLockedByAnotherProgramIsWaitedForOrBusyNeverDamaged) {
    for (const char* journalMode : {"WAL", "DELETE"}) {
        SCOPED_TRACE(journalMode);
        QTemporaryDir dir;
        writeVersionOneFile(dir.path(), journalMode);
        const QString path = dir.filePath(ClockStore::fileName());
        const QByteArray before = fileBytes(path);
        {
            QProcess locker;
            lockFileFor(locker, dir.path(), 60000);
            ClockStore store;
            store.setBusyTimeout(200);
            EXPECT_FALSE(store.OpenDatabase(dir.path()));
            EXPECT_TRUE(store.isBusy()) << store.lastError().toStdString();
            EXPECT_EQ(store.failureMessage(), ClockStore::busyMessage());
            store.Close();
            locker.kill();
            locker.waitForFinished();
        }
        EXPECT_EQ(fileBytes(path), before);

        // Let go within the wait: opened and upgraded.
        QProcess locker;
        lockFileFor(locker, dir.path(), 400);
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
        EXPECT_EQ(layoutVersion(store), ClockSchema::kVersion);
        EXPECT_TRUE(locker.waitForFinished(10000));
        EXPECT_EQ(locker.exitCode(), 0);
        store.Close();

        // A current file in log mode opens while another program writes.
        QProcess writer;
        lockFileFor(writer, dir.path(), 60000);
        ClockStore reader;
        reader.setBusyTimeout(200);
        EXPECT_TRUE(reader.OpenDatabase(dir.path())) << reader.lastError().toStdString();
        writer.kill();
        writer.waitForFinished();
    }
}

// A writer killed at any moment, in the middle of a transaction above all,
// leaves a file that opens with every committed row and none of the cut-off
// transaction's rows.
TEST(StoreRecoveryTest, AWriterKilledMidTransactionLosesNoCommittedRow) {
    QTemporaryDir dir;
    QSet<int> committed;
    QRandomGenerator random(20240301);
    for (int round = 0; round < 8; ++round) {
        QProcess writer;
        writer.start(QStringLiteral(VELMORA_STORE_WRITER), {QStringLiteral("write"), dir.path()});
        ASSERT_TRUE(writer.waitForStarted());
        const int commits = random.bounded(1, 15);
        int seen = 0;
        bool killed = false;
        // Even rounds kill while a transaction holds written rows; odd rounds
        // at a random moment a little later.
        const bool onPending = round % 2 == 0;
        while (!killed) {
            if (!writer.canReadLine()) {
                ASSERT_TRUE(writer.waitForReadyRead(10000)) << writer.readAllStandardError().data();
                continue;
            }
            const QByteArray line = writer.readLine();
            const bool pending = readLine(line, &committed);
            seen += pending ? 0 : 1;
            // A "pending" with nothing after it: the writer is inside that
            // transaction now.
            const bool inside = pending && writer.bytesAvailable() == 0;
            if (seen >= commits && (!onPending || inside)) {
                if (!onPending) {
                    QThread::usleep(random.bounded(0, 3000));
                }
                ::kill(pid_t(writer.processId()), SIGKILL);
                killed = true;
            }
        }
        ASSERT_TRUE(writer.waitForFinished(10000));
        EXPECT_EQ(writer.exitStatus(), QProcess::CrashExit);
        // Lines written before the signal landed.
        for (const QByteArray& line : writer.readAllStandardOutput().split('\n')) {
            readLine(line, &committed);
        }

        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()))
            << "round " << round << ": " << store.lastError().toStdString();
        const QSet<int> stored = storedIds(store);
        EXPECT_TRUE(stored.contains(committed)) << "round " << round;
        // At most the transaction whose commit beat the signal but not its report.
        EXPECT_LE(stored.size() - committed.size(), kRowsPerTransaction) << "round " << round;
        EXPECT_EQ(stored.size() % kRowsPerTransaction, 0) << "round " << round;
    }
    EXPECT_GT(committed.size(), 0);
}

TEST(StoreRecoveryTest, TheProgramsFileUsesWriteAheadLogging) {
    QTemporaryDir dir;
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
        QSqlQuery q(store.connection());
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA journal_mode")) && q.next());
        EXPECT_EQ(q.value(0).toString(), QStringLiteral("wal"));
        ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA synchronous")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 2);  // FULL
    }
    // Closing folds the log back into the file.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Clocks.db")});
}

// As root every folder is writable; a user namespace drops that right, so the
// child meets the folder as an ordinary user does.
TEST(StoreRecoveryTest, AReadOnlyFolderGivesAClearMessageAndStaysUnchanged) {
    QTemporaryDir dir;
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
    }
    const QString path = dir.filePath(QStringLiteral("Clocks.db"));
    const QByteArray before = fileBytes(path);
    ASSERT_TRUE(QFile::setPermissions(
        dir.path(), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther));
    QStringList command = {QStringLiteral(VELMORA_STORE_WRITER), QStringLiteral("open"),
                           dir.path()};
    if (::geteuid() == 0) {
        const QString unshare = QStandardPaths::findExecutable(QStringLiteral("unshare"));
        if (unshare.isEmpty() ||
            QProcess::execute(unshare, {QStringLiteral("-U"), QStringLiteral("true")}) != 0) {
            QFile::setPermissions(dir.path(),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            GTEST_SKIP() << "running as root without user namespaces";
        }
        command.prepend(QStringLiteral("-U"));
        command.prepend(unshare);
    }
    QProcess child;
    child.start(command.takeFirst(), command);
    ASSERT_TRUE(child.waitForFinished(30000));
    const QString out = QString::fromUtf8(child.readAllStandardOutput());
    EXPECT_EQ(child.exitCode(), 1) << out.toStdString();
    EXPECT_TRUE(out.startsWith(ClockStore::openFailedMessage())) << out.toStdString();
    EXPECT_TRUE(out.contains(QStringLiteral("不可写"))) << out.toStdString();
    EXPECT_EQ(fileBytes(path), before);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Clocks.db")});
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
