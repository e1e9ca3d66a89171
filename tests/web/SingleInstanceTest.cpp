/*
 * Starts real copies of single_instance_probe as child processes and judges by their output and
 * exit codes what a later copy does while an earlier one runs. Most of the tests wait for
 * "running" from the first copy before starting the second, since otherwise either of them could
 * become the first. Copies meet through the guard name and the runtime folder in their
 * environment. Tests that set no folder use the one of the session, so running them at the same
 * time would let their copies find each other.
 */
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "support/Wait.h"

namespace {

QProcessEnvironment withRuntimeDir(const QString& runtimeDir) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An empty runtimeDir keeps whatever value the test process inherited, so such copies share
    // one folder.
    if (!runtimeDir.isEmpty()) {
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    }
    return env;
}

// One copy of the stand-in program.
class Copy {
public:
    Copy(const QString& guard, const QString& mode, const QString& runtimeDir = QString(),
         const QStringList& arguments = {})
        : Copy(guard, mode, withRuntimeDir(runtimeDir), arguments) {}
    Copy(const QString& guard, const QString& mode, const QProcessEnvironment& env,
         const QStringList& arguments = {}) {
        m_process.setProcessEnvironment(env);
        // start() does not wait for the program to be ready; a test that depends on the copy has
        // to call waitFor or exitCode next.
        m_process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/single_instance_probe"),
            QStringList{guard, mode} + arguments);
    }
    ~Copy() {
        // The probe quits when its standard input closes. Waiting for its end matters because the
        // next test may use the same guard name; a copy still there after 5 seconds is killed.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished();
        }
    }

    // Waits until the copy has printed `line`.
    bool waitFor(const QString& line, int timeoutMs = 10000) {
        return velmora::test::waitUntil([&] { return lines().contains(line); }, timeoutMs);
    }
    QStringList lines() {
        // Reading empties the process's buffer, so the output is collected in m_output. Lines seen
        // earlier can be looked up again, and a line that arrives in two parts is joined.
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output.split(u'\n', Qt::SkipEmptyParts);
    }
    // Ends a second copy that is expected to stop by itself.
    int exitCode() {
        if (!m_process.waitForFinished(10000)) {
            // The probe does not return this value, so a copy that keeps running fails the
            // comparison with kOtherCopyRuns.
            return -1;
        }
        lines();
        return m_process.exitCode();
    }
    void stop() { m_process.closeWriteChannel(); }

private:
    QProcess m_process;
    QString m_output;
};

// Has to match what the probe's main returns when CheckSingleInstance says no.
constexpr int kOtherCopyRuns = 3;

TEST(SingleInstance, SecondReaderShowsTheHiddenWindowOfTheFirstAndEnds) {
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    // The window must still be hidden here, or the "shown" awaited at the end could stem from the
    // start of the first copy instead of from the second.
    EXPECT_FALSE(first.lines().contains(QStringLiteral("shown")));

    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"));
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    // No output means that the second copy neither got as far as "running" nor put up a message
    // box.
    EXPECT_TRUE(second.lines().isEmpty()) << second.lines().join(u'|').toStdString();
    EXPECT_TRUE(first.waitFor(QStringLiteral("shown")));
}

TEST(SingleInstance, SecondCopyHandsItsArgumentsToTheFirst) {
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    // A space, Chinese characters and a word that looks like an option must all arrive unchanged;
    // the expected line is "args:/tmp/a b/小说 1.txt|--x".
    const QStringList files{QStringLiteral("/tmp/a b/小说 1.txt"), QStringLiteral("--x")};
    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"), QString(), files);
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    EXPECT_TRUE(first.waitFor(QStringLiteral("args:") + files.join(u'|')))
        << first.lines().join(u'|').toStdString();
}

TEST(SingleInstance, SecondAlarmProgramAsksTheFirstThroughItsShowCommand) {
    Copy first(QStringLiteral("alarmdesk"), QStringLiteral("alarm"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    Copy second(QStringLiteral("alarmdesk"), QStringLiteral("alarm"));
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    // The probe prints this in the handler it gave to setMainWindow, and the handler itself then
    // shows the window. Both lines together prove that the request went through the handler.
    EXPECT_TRUE(first.waitFor(QStringLiteral("2127")));
    EXPECT_TRUE(first.waitFor(QStringLiteral("shown")));
}

// The guard names differ, so neither copy counts as a second one and no order of starting is
// needed.
TEST(SingleInstance, ReaderAndAlarmProgramRunSideBySide) {
    Copy reader(QStringLiteral("vel_reader"), QStringLiteral("window"));
    Copy alarm(QStringLiteral("alarmdesk"), QStringLiteral("alarm"));
    EXPECT_TRUE(reader.waitFor(QStringLiteral("running")));
    EXPECT_TRUE(alarm.waitFor(QStringLiteral("running")));
}

TEST(SingleInstance, AnotherUsersCopyDoesNotCount) {
    // A separate runtime folder plays the other user; both copies really run under the same
    // account.
    QTemporaryDir otherUser;
    QFile::setPermissions(otherUser.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    Copy other(QStringLiteral("vel_reader"), QStringLiteral("window"), otherUser.path());
    EXPECT_TRUE(other.waitFor(QStringLiteral("running")));
}

TEST(SingleInstance, FirstCopyWithoutMainWindowMakesTheSecondComplain) {
    // In this mode the probe never calls setMainWindow, so the first copy holds the guard but has
    // no window to show.
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("nowindow"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"));
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    EXPECT_EQ(second.lines(),
              QStringList{QStringLiteral("message:已有一个实例在运行，但找不到它的主窗口！")});
}

TEST(SingleInstance, CopyThatEndedLeavesNoGuardBehind) {
    {
        // The inner block ends this copy before the next one starts, because the destructor of
        // Copy waits for the process.
        Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
        ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    }
    Copy next(QStringLiteral("vel_reader"), QStringLiteral("window"));
    EXPECT_TRUE(next.waitFor(QStringLiteral("running")));
}

// Without XDG_RUNTIME_DIR the guard lives in a private folder in the user's
// cache folder; another user's folder in the temporary folder (where Qt's own
// fallback would go) does not stop it.
class GuardWithoutRuntimeDir : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        const passwd* user = ::getpwuid(::geteuid());
        ASSERT_NE(user, nullptr);
        const QString squatted =
            root.filePath(QStringLiteral("tmp/runtime-")) + QString::fromLocal8Bit(user->pw_name);
        ASSERT_TRUE(QDir().mkpath(squatted));
        // Giving a folder to another user takes root rights on Linux; without them the setup fails
        // here and the test body does not run.
        ASSERT_EQ(::chown(QFile::encodeName(squatted).constData(), kOtherUser, kOtherUser), 0);
        // Only the child processes get these changes; the environment of the test process stays as
        // it is.
        env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
    }
    // Lies below the XDG_CACHE_HOME set in SetUp, so the two paths have to be changed together.
    QString guardFolder() const { return root.filePath(QStringLiteral("cache/velmora-runtime")); }
    QByteArray guardFolderBytes() const { return QFile::encodeName(guardFolder()); }

    static constexpr uid_t kOtherUser = 65534;
    QTemporaryDir root;
    QProcessEnvironment env;
};

TEST_F(GuardWithoutRuntimeDir, KeepsOneCopyInAPrivateCacheFolder) {
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"), env);
    ASSERT_TRUE(first.waitFor(QStringLiteral("running"))) << first.lines().join(u'|').toStdString();
    struct stat info {};
    // lstat describes a link itself and does not follow it, so a link to a folder would fail the
    // S_ISDIR check below.
    ASSERT_EQ(::lstat(guardFolderBytes().constData(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask removes the file type bits and leaves the permissions: 0700 gives access to the
    // owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, ::geteuid());

    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"), env);
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    EXPECT_TRUE(first.waitFor(QStringLiteral("shown")));
}

TEST_F(GuardWithoutRuntimeDir, RefusesAFolderThatIsNotPrivatelyOurs) {
    struct Case {
        const char* what;
        // Returns false when the folder could not be spoiled, so a failed preparation is not
        // mistaken for a refusal by the program.
        std::function<bool(const QByteArray&)> spoil;
    };
    const QList<Case> cases = {
        {"another user's",
         [](const QByteArray& path) {
             return ::chown(path.constData(), kOtherUser, kOtherUser) == 0;
         }},
        {"open to others",
         [](const QByteArray& path) { return ::chmod(path.constData(), 0755) == 0; }},
        {"a link to a folder",
         [this](const QByteArray& path) {
             const QByteArray target =
                 QFile::encodeName(root.filePath(QStringLiteral("elsewhere")));
             // The target is private and belongs to this user, so the link is the only thing left
             // to object to. rmdir works because the folder was just made and is empty.
             return ::mkdir(target.constData(), 0700) == 0 && ::rmdir(path.constData()) == 0 &&
                    ::symlink(target.constData(), path.constData()) == 0;
         }},
    };
    for (const Case& c : cases) {
        // Clears what the previous case left behind, so that each case has a single defect. On the
        // first round there is nothing to remove, and the results are not checked.
        QDir(guardFolder()).removeRecursively();
        QFile::remove(guardFolder());
        QDir(root.filePath(QStringLiteral("elsewhere"))).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(guardFolder()));
        // mkpath follows the umask: with 022 the folder would get 0755, and a case could then be
        // refused for its permissions instead of its own defect.
        ASSERT_EQ(::chmod(guardFolderBytes().constData(), 0700), 0);
        ASSERT_TRUE(c.spoil(guardFolderBytes())) << c.what;
        Copy copy(QStringLiteral("vel_reader"), QStringLiteral("window"), env);
        EXPECT_EQ(copy.exitCode(), kOtherCopyRuns) << c.what;
        // The exit code is the same as for a second copy, so only the message shows that creating
        // the guard failed.
        EXPECT_EQ(copy.lines(), QStringList{QStringLiteral("message:创建信标对象失败，程序退出！")})
            << c.what;
    }
}

// A connection that sends no request is dropped after a few seconds; later
// copies get through meanwhile.
TEST(SingleInstance, SilentConnectionsAreDropped) {
    // A folder of its own gives the test a known socket path and keeps the session's copies out of
    // it.
    QTemporaryDir runtime;
    ASSERT_TRUE(QFile::setPermissions(
        runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"), runtime.path());
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    // Built from the runtime folder and the guard name "vel_reader"; the test talks to the socket
    // directly, so this has to follow the naming used by the guard.
    const QString socketPath = runtime.filePath(QStringLiteral("velmora-vel_reader.socket"));
    QLocalSocket silent;
    QLocalSocket halfLine;
    for (QLocalSocket* socket : {&silent, &halfLine}) {
        socket->connectToServer(socketPath);
        ASSERT_TRUE(socket->waitForConnected(5000));
    }
    halfLine.write("2127");  // no line end: never a whole request
    ASSERT_TRUE(halfLine.waitForBytesWritten(5000));

    // Starts while both idle connections may still be open, so the first copy has to serve a later
    // connection without waiting for the earlier ones to finish.
    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"), runtime.path());
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    EXPECT_TRUE(first.waitFor(QStringLiteral("shown")));

    // Both kinds must go: the connection that sent nothing and the one whose request stays
    // incomplete. Sending some bytes must not keep a connection open for good.
    EXPECT_TRUE(velmora::test::waitUntil(
        [&] {
            return silent.state() == QLocalSocket::UnconnectedState &&
                   halfLine.state() == QLocalSocket::UnconnectedState;
        },
        10000));
}

}  // namespace
