// Other programs writing Clocks.db while alarmdesk runs: the built program's
// command line without a session bus, and the sqlite3 shell. What they write
// is scheduled and shown without a restart.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <mutex>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/CNoteDlg.h"
#include "alarmdesk/ui/pages/CTaskListPage.h"
#include "alarmdesk/ui/pages/TaskRows.h"
#include "service/PrivateBus.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/R360AroVuri.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"
#include "ui/ProgramProcess.h"

using velmora::test::waitUntil;

namespace {

// The sqlite3 shell runs `sql` on `file`, as a user would; its exit code.
int sqliteShell(const QString& file, const QString& sql) {
    QProcess shell;
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                            QStringLiteral(".timeout 5000"), file, sql});
    return shell.waitForFinished(20000) && shell.exitStatus() == QProcess::NormalExit
               ? shell.exitCode()
               : -1;
}

// The active task named `name`, or 0.
int taskNamed(CClockManager& manager, const QString& name) {
    const std::lock_guard lock(manager.listMutex());
    for (const CBaseClock* task : manager.ActiveTasks()) {
        if (task->name() == name) {
            return task->id();
        }
    }
    return 0;
}

// The running copy's window in this process (hand-set clock); the writer is
// the sqlite3 shell.
using OtherWriterTest = MainWindowFixture;

TEST_F(OtherWriterTest, TheTabsFollowWhatTheSqliteShellWrites) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        GTEST_SKIP() << "the sqlite3 shell is not installed";
    }
    CalarmdeskDlg& w = open();
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    // The alarm tab is on show, so its list follows as the home page's does.
    w.tab()->SetCurSel(1);
    const velmora::controls::CListCtrlCn& alarms = *static_cast<CTaskListPage*>(w.page(1))->list();
    const velmora::controls::CListCtrlCn& home = *static_cast<CFirstPageDlg*>(w.page(0))->list();
    CClockManager& manager = w.clockManager();
    const QString file = dir.filePath(ClockStore::fileName());
    const auto title = [&](int id) {
        const int row = taskrows::findRow(alarms, id);
        return row < 0 ? QStringLiteral("-") : alarms.GetItemText(row, 0);
    };

    ASSERT_EQ(sqliteShell(file, QStringLiteral("insert into Clocks (clock_name, clock_type, "
                                               "round_type, stop_date) values ('外来', 1, 1, "
                                               "'2020-01-01 07:00:00')")),
              0);
    ASSERT_TRUE(waitUntil([&] { return taskNamed(manager, QStringLiteral("外来")) != 0; }, 3000));
    const int id = taskNamed(manager, QStringLiteral("外来"));
    EXPECT_EQ(title(id), QStringLiteral("外来"));
    EXPECT_NE(taskrows::findRow(home, id), -1);

    ASSERT_EQ(sqliteShell(file, QStringLiteral("update Clocks set clock_name = '改名', stop_date = "
                                               "'2020-01-01 08:30:00' where ID = %1")
                                    .arg(id)),
              0);
    EXPECT_TRUE(waitUntil([&] { return title(id) == u"改名"; }, 3000)) << title(id).toStdString();
    EXPECT_EQ(alarms.GetItemText(taskrows::findRow(alarms, id), 1),
              QStringLiteral("[每天]08:30:00"));

    ASSERT_EQ(
        sqliteShell(file, QStringLiteral("update Clocks set state = 1 where ID = %1").arg(id)), 0);
    EXPECT_TRUE(waitUntil([&] { return taskrows::findRow(alarms, id) == -1; }, 3000));
    EXPECT_EQ(taskrows::findRow(home, id), -1);
    EXPECT_EQ(taskNamed(manager, QStringLiteral("改名")), 0);

    // Made pending again, then deleted.
    ASSERT_EQ(
        sqliteShell(file, QStringLiteral("update Clocks set state = 0 where ID = %1").arg(id)), 0);
    EXPECT_TRUE(waitUntil([&] { return title(id) == u"改名"; }, 3000));
    ASSERT_EQ(sqliteShell(file, QStringLiteral("delete from Clocks where ID = %1").arg(id)), 0);
    EXPECT_TRUE(waitUntil([&] { return taskrows::findRow(alarms, id) == -1; }, 3000));
    EXPECT_EQ(taskrows::findRow(home, id), -1);

    const auto& notes = *static_cast<CNoteDlg*>(w.page(6))->list();
    const int notesBefore = notes.GetItemCount();
    ASSERT_EQ(sqliteShell(file, QStringLiteral("insert into tb_note (content) values ('买菜')")),
              0);
    EXPECT_TRUE(waitUntil([&] { return notes.GetItemCount() == notesBefore + 1; }, 3000));
    EXPECT_TRUE(messages.shown().isEmpty());
    w.OnExit();
}

// The built program runs (no session bus); the command line, finding no copy
// on the bus, writes Clocks.db itself. The running copy runs the program task
// it added a few seconds ahead.
TEST(OtherWriterProcessTest, ATaskTheCommandLineWritesRunsInTheRunningCopy) {
    ProgramFolders folders;
    const QString marker = folders.path("ran");
    const QString script = folders.path("task.sh");
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\necho ran > '" + QFile::encodeName(marker) + "'\n");
    file.close();
    ASSERT_TRUE(
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

    Program program(folders, {QStringLiteral("-hide")});
    ASSERT_TRUE(waitUntil(
        [&] { return QFile::exists(folders.dataFolder() + QStringLiteral("/Clocks.db")); }, 20000));
    const QString due =
        QDateTime::currentDateTime().addSecs(4).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const CommandRun added =
        runCommand(alarmdeskPath(),
                   {QStringLiteral("add"), QStringLiteral("--kind"), QStringLiteral("program"),
                    QStringLiteral("--title"), QStringLiteral("备份"), QStringLiteral("--program"),
                    script, QStringLiteral("--date"), due},
                   folders.environment(QStringLiteral("offscreen")));
    ASSERT_EQ(added.exitCode, 0) << added.err.toStdString();
    ASSERT_TRUE(added.out.startsWith(QStringLiteral("已添加任务"))) << added.out.toStdString();
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(marker); }, 10000))
        << program.errors().toStdString();
}

}  // namespace
