// The built alarmdesk program as child processes, each with folders of its
// own: start-up failure, the single copy, hidden start and termination.
#include <gtest/gtest.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "support/VirtualDisplay.h"
#include "support/Wait.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

// HOME and XDG folders for the copies of the program one test starts.
class ProgramFolders {
public:
    ProgramFolders() {
        for (const char* sub : {"config", "data", "cache", "runtime"}) {
            QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
        }
        QFile::setPermissions(path("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                   QFileDevice::ExeOwner);
        QDir().mkpath(dataFolder());
    }
    QString path(const char* sub) const { return m_root.filePath(QString::fromLatin1(sub)); }
    QString dataFolder() const { return path("data") + QStringLiteral("/velmora/alarmdesk"); }
    QString lockFile() const { return path("runtime") + QStringLiteral("/velmora-alarmdesk.lock"); }

    QProcessEnvironment environment(const QString& platform, const QString& display = {}) const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_root.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty()) {
            env.insert(QStringLiteral("DISPLAY"), display);
            env.remove(QStringLiteral("XAUTHORITY"));
            env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        }
        return env;
    }

private:
    QTemporaryDir m_root;
};

// One copy of the program.
class Program {
public:
    Program(const ProgramFolders& folders, const QStringList& arguments,
            const QString& platform = QStringLiteral("offscreen"), const QString& display = {}) {
        m_process.setProcessEnvironment(folders.environment(platform, display));
        m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/alarmdesk"),
                        arguments);
    }
    ~Program() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
    qint64 pid() const { return m_process.processId(); }
    bool waitForExit(int timeoutMs = 20000) {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
    }
    bool exitedNormallyWithZero() const {
        return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
    }
    QString errors() {
        m_errors += QString::fromUtf8(m_process.readAllStandardError());
        return m_errors;
    }

private:
    QProcess m_process;
    QString m_errors;
};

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

    // Visible windows of a process whose title matches `name`.
    static int visibleWindows(qint64 pid, const QString& name = QStringLiteral(".")) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(s_x->environment());
        xdotool.start(
            QStringLiteral("xdotool"),
            {QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
             QString::number(pid), QStringLiteral("--name"), name});
        if (!xdotool.waitForFinished(10000)) {
            return -1;
        }
        return int(xdotool.readAllStandardOutput().split('\n').count() - 1);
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
    // search popup (xdotool cannot match its Chinese title).
    QProcess xdotool;
    xdotool.setProcessEnvironment(s_x->environment());
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("alt+q")});
    ASSERT_TRUE(xdotool.waitForFinished(10000));
    EXPECT_TRUE(waitUntil([&] { return visibleWindows(first.pid()) == 2; }, 10000));

    ::kill(pid_t(first.pid()), SIGTERM);
    ASSERT_TRUE(first.waitForExit());
    EXPECT_TRUE(first.exitedNormallyWithZero());
}

}  // namespace
