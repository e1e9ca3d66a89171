/*
 * Runs the real program with --import-mdb on files it cannot import and checks what a user at a
 * terminal gets. The error belongs on standard error with exit code 1, standard output stays
 * empty, and no Clocks.db may appear in the data folder.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

#include "MdbFixtures.h"

namespace {

struct ProgramRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the program with the test's private home and data folders.
ProgramRun runAlarmdesk(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(VELMORA_ALARMDESK_PROGRAM), arguments);
    // Waits at most 60 seconds; the exit code and both outputs are read after that.
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

QString dataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/velmora/alarmdesk");
}

}  // namespace

TEST(ImportCommand, ReportsAFileItCannotImportAndWritesNothing) {
    MDB_FIXTURE_OR_SKIP(otherLayout, "V2000_with-password.mdb");
    // One file opens but lacks the task table, the other cannot be opened, so the two give
    // different messages. The terminal text breaks lines with \n, where ImportResult::message()
    // has \r\n.
    const struct {
        QString path;
        const char* message;
        const char* detail;
    } cases[] = {
        {otherLayout, "加载数据失败！\n错误原因：数据库与当前版本不兼容", "缺少表 Clocks"},
        {QStringLiteral("/nonexistent/Clocks.mdb"), "打开数据失败！", "无法读取文件"},
    };
    for (const auto& c : cases) {
        const ProgramRun run = runAlarmdesk({QStringLiteral("--import-mdb"), c.path});
        EXPECT_EQ(run.exitCode, 1) << qPrintable(c.path);
        EXPECT_TRUE(run.out.isEmpty());
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message))) << qPrintable(run.err);
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.detail))) << qPrintable(run.err);
        EXPECT_FALSE(QFileInfo::exists(dataFolder() + QStringLiteral("/Clocks.db")));
    }
}
