// The built alarmdesk program as child processes, each with folders of its
// own: start-up failure, the single copy, hidden start and termination.
#include <gtest/gtest.h>
#include <signal.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <memory>

#include <sys/stat.h>

#include "alarmdesk/store/ClockStore.h"
#include "shared/platform/UnixSignalWatcher.h"
#include "store/TestRows.h"
#include "support/NameLookups.h"
#include "support/VirtualDisplay.h"
#include "support/Wait.h"
#include "support/XDoTool.h"
#include "ui/ProgramProcess.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

TEST(ProgramProcessTest, ABrokenDatabaseIsReportedAndTheProgramEndsWithZero) {
    ProgramFolders folders;
    QFile db(folders.dataFolder() + QStringLiteral("/Clocks.db"));
    ASSERT_TRUE(db.open(QIODevice::WriteOnly));
    db.write(QByteArray("garbage, not SQLite\n").repeated(100));
    db.close();

    Program program(folders, {});
    ASSERT_TRUE(program.waitForExit());
    EXPECT_TRUE(program.exitedNormallyWithZero());
    const QString errors = program.errors();
    const qsizetype reason = errors.indexOf(QStringLiteral("message: 打开数据失败！"));
    const qsizetype sorry = errors.indexOf(QStringLiteral(
        "message: 非常抱歉，无法打开程序；\n原因：数据加载失败，重新安装以解决当前问题．"));
    EXPECT_GE(reason, 0) << errors.toStdString();
    EXPECT_GT(sorry, reason) << errors.toStdString();
    EXPECT_TRUE(QFile::exists(db.fileName()));  // left as it was
}

TEST(ProgramProcessTest, TerminationSignalsLeaveThroughTheExitSteps) {
    for (int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ProgramFolders folders;
        Program program(folders, {});
        // The lock appears once the program runs; the database once its
        // window has opened it.
        ASSERT_TRUE(waitUntil(
            [&] {
                return QFile::exists(folders.lockFile()) &&
                       QFile::exists(folders.dataFolder() + QStringLiteral("/Clocks.db"));
            },
            20000));
        spinFor(300);
        ASSERT_EQ(::kill(pid_t(program.pid()), signalNumber), 0);
        ASSERT_TRUE(program.waitForExit()) << signalNumber;
        EXPECT_TRUE(program.exitedNormallyWithZero()) << signalNumber;
        // An orderly end released the single-copy lock.
        EXPECT_FALSE(QFile::exists(folders.lockFile())) << signalNumber;
    }
}

// The start-up fetches (the pages, the update check) wait on a resolver that
// never answers; the program ends at once all the same. Qt itself would wait
// for its unfinished lookups, for good.
TEST(ProgramProcessTest, ATerminationSignalDoesNotWaitForANameLookup) {
    ASSERT_FALSE(velmora::test::stalledResolverLibrary().isEmpty());
    ProgramFolders folders;
    folders.stallNameLookups();
    Program program(folders, {});
    ASSERT_TRUE(waitUntil(
        [&] { return QFile::exists(folders.dataFolder() + QStringLiteral("/Clocks.db")); }, 20000));
    spinFor(1000);  // past the start-up update check
    QElapsedTimer sinceSignal;
    sinceSignal.start();
    ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForExit(3000)) << sinceSignal.elapsed() << " ms after SIGTERM";
    EXPECT_TRUE(program.exitedNormallyWithZero()) << program.errors().toStdString();
    EXPECT_FALSE(QFile::exists(folders.lockFile()));
}

// At a first start the program asks whether to start with the desktop; a
// session ending meanwhile must still end the program, not only the prompt.
TEST(ProgramProcessTest, ASessionEndDuringTheFirstStartPromptEndsTheProgram) {
    ProgramFolders folders;
    ASSERT_TRUE(
        QFile::remove(folders.path("config") + QStringLiteral("/velmora/alarmdesk/profile.ini")));
    velmora::test::pointSiteRootsAtThisMachine(folders.path("config"));
    Program program(folders, {});
    ASSERT_TRUE(waitUntil(
        [&] { return QFile::exists(folders.dataFolder() + QStringLiteral("/Clocks.db")); }, 20000));
    spinFor(500);  // the prompt is open now
    ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForExit(10000));
    EXPECT_TRUE(program.exitedNormallyWithZero());
    EXPECT_FALSE(QFile::exists(folders.lockFile()));
}

// A private virtual X server, so that the windows of the copies are real and
// can be looked for.
class ProgramOnXTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_x = std::make_unique<velmora::test::VirtualDisplay>(); }
    static void TearDownTestSuite() { s_x.reset(); }
    void SetUp() override {
        if (display().isEmpty()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
    }

    // Visible windows of a process whose title contains `name`.
    static int visibleWindows(qint64 pid, const QString& name = {}) {
        const QStringList titles =
            velmora::test::XDoTool(s_x->environment()).visibleWindowTitles(pid);
        return int(titles.filter(name).size());
    }

    static const QString& display() { return s_x->display(); }

    static inline std::unique_ptr<velmora::test::VirtualDisplay> s_x;
};

TEST_F(ProgramOnXTest, HiddenStartShowsNoWindowUntilASecondCopyAsksForItAndAltQSearches) {
    ProgramFolders folders;
    Program first(folders, {QStringLiteral("-hide")}, QStringLiteral("xcb"), display());
    ASSERT_TRUE(waitUntil(
        [&] { return QFile::exists(folders.dataFolder() + QStringLiteral("/Clocks.db")); }, 20000));
    spinFor(1000);
    EXPECT_EQ(visibleWindows(first.pid(), QStringLiteral("Velmora")), 0);

    Program second(folders, {}, QStringLiteral("xcb"), display());
    ASSERT_TRUE(second.waitForExit());
    EXPECT_TRUE(second.exitedNormallyWithZero());
    EXPECT_TRUE(waitUntil(
        [&] { return visibleWindows(first.pid(), QStringLiteral("Velmora")) == 1; }, 10000));

    // Alt+Q reaches the program whatever has the focus: a second window, the
    // search popup.
    ASSERT_TRUE(velmora::test::XDoTool(s_x->environment()).key({QStringLiteral("alt+q")}));
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(first.pid()) == 2; }, 10000));

    ::kill(pid_t(first.pid()), SIGTERM);
    ASSERT_TRUE(first.waitForExit());
    EXPECT_TRUE(first.exitedNormallyWithZero());
}

// An alarm whose sound file was turned into a pipe after it was saved (an
// open of it for reading never returns) and a program task due in the same
// second: the program runs on time, the alert opens, and SIGTERM still ends
// the program through its exit steps.
TEST_F(ProgramOnXTest, ABrokenSoundNeitherHoldsTheProgramTaskNorTheExit) {
    ProgramFolders folders;
    const QString pipe = folders.path("data") + QStringLiteral("/pipe.wav");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const QString ran = folders.path("data") + QStringLiteral("/ran");
    const QString script = folders.path("data") + QStringLiteral("/backup.sh");
    QFile program(script);
    ASSERT_TRUE(program.open(QIODevice::WriteOnly));
    program.write(QByteArray("#!/bin/sh\n: > '") + QFile::encodeName(ran) + "'\n");
    program.close();
    ASSERT_TRUE(program.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                       QFileDevice::ExeOwner));
    // Far enough ahead for the program to be running by then.
    const QDateTime due = QDateTime::currentDateTime().addSecs(8);
    const QString dueText = due.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(folders.dataFolder()));
        insertClockRow(store.connection(), {{QStringLiteral("clock_type"), 1},
                                            {QStringLiteral("round_type"), 0},
                                            {QStringLiteral("state"), 0},
                                            {QStringLiteral("clock_name"), QStringLiteral("响")},
                                            {QStringLiteral("warm_sec"), 0},
                                            {QStringLiteral("warm_voice"), pipe},
                                            {QStringLiteral("stop_date"), dueText}});
        insertClockRow(store.connection(), {{QStringLiteral("clock_type"), 2},
                                            {QStringLiteral("round_type"), 0},
                                            {QStringLiteral("state"), 0},
                                            {QStringLiteral("clock_name"), QStringLiteral("备份")},
                                            {QStringLiteral("appPath"), script},
                                            {QStringLiteral("stop_date"), dueText}});
        store.Close();
    }
    // A real (if silent) output, so the program gets as far as the file.
    qputenv("SDL_AUDIODRIVER", "dummy");
    Program alarmdesk(folders, {QStringLiteral("-hide")}, QStringLiteral("xcb"), display());
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(folders.lockFile()); }, 20000));
    ASSERT_LT(QDateTime::currentDateTime(), due) << "started too late for the test";

    EXPECT_TRUE(waitUntil([&] { return QFile::exists(ran); },
                          int(QDateTime::currentDateTime().msecsTo(due)) + 3000));
    EXPECT_TRUE(waitUntil(
        [&] { return visibleWindows(alarmdesk.pid(), QStringLiteral("[闹钟]")) == 1; }, 5000));

    ASSERT_EQ(::kill(pid_t(alarmdesk.pid()), SIGTERM), 0);
    ASSERT_TRUE(alarmdesk.waitForExit(UnixSignalWatcher::kUnansweredMs + 5000));
    EXPECT_TRUE(alarmdesk.exitedNormallyWithZero()) << alarmdesk.errors().toStdString();
    EXPECT_FALSE(QFile::exists(folders.lockFile()));
}

// The program ended (SIGTERM, as at logout) while an alarm's window is open:
// the alarm is not finished, so its row stays pending and the next start
// lists it as missed.
TEST_F(ProgramOnXTest, EndingWithAnAlertOpenLeavesTheAlarmPending) {
    ProgramFolders folders;
    const QString due =
        QDateTime::currentDateTime().addSecs(8).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    int id = 0;
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(folders.dataFolder()));
        id = insertClockRow(store.connection(),
                            {{QStringLiteral("clock_type"), 1},
                             {QStringLiteral("round_type"), 0},
                             {QStringLiteral("state"), 0},
                             {QStringLiteral("warm_sec"), -1},
                             {QStringLiteral("clock_name"), QStringLiteral("起床")},
                             {QStringLiteral("stop_date"), due}});
        store.Close();
    }
    Program program(folders, {QStringLiteral("-hide")}, QStringLiteral("xcb"), display());
    ASSERT_TRUE(waitUntil(
        [&] { return visibleWindows(program.pid(), QStringLiteral("[闹钟]提示窗口")) == 1; },
        30000))
        << program.errors().toStdString();
    ASSERT_EQ(::kill(pid_t(program.pid()), SIGTERM), 0);
    ASSERT_TRUE(program.waitForExit());
    EXPECT_TRUE(program.exitedNormallyWithZero());

    ClockStore store;
    ASSERT_TRUE(store.OpenDatabase(folders.dataFolder()));
    QSqlQuery row(store.connection());
    ASSERT_TRUE(row.exec(QStringLiteral("select state from Clocks where ID = %1").arg(id)));
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toInt(), 0);
}

}  // namespace
