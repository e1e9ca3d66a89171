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

}  // namespace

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
