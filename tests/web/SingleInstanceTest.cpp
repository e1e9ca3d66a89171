#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <memory>

#include "support/Wait.h"

namespace {

// One copy of the stand-in program.
class Copy {
public:
    Copy(const QString& guard, const QString& mode, const QString& runtimeDir = QString(),
         const QStringList& arguments = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (!runtimeDir.isEmpty()) {
            env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
        }
        m_process.setProcessEnvironment(env);
        m_process.start(
            QCoreApplication::applicationDirPath() + QStringLiteral("/single_instance_probe"),
            QStringList{guard, mode} + arguments);
    }
    ~Copy() {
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
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output.split(u'\n', Qt::SkipEmptyParts);
    }
    // Ends a second copy that is expected to stop by itself.
    int exitCode() {
        if (!m_process.waitForFinished(10000)) {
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

constexpr int kOtherCopyRuns = 3;

TEST(SingleInstance, SecondReaderShowsTheHiddenWindowOfTheFirstAndEnds) {
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    EXPECT_FALSE(first.lines().contains(QStringLiteral("shown")));

    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"));
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    EXPECT_TRUE(second.lines().isEmpty()) << second.lines().join(u'|').toStdString();
    EXPECT_TRUE(first.waitFor(QStringLiteral("shown")));
}

TEST(SingleInstance, SecondCopyHandsItsArgumentsToTheFirst) {
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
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
    EXPECT_TRUE(first.waitFor(QStringLiteral("2127")));
    EXPECT_TRUE(first.waitFor(QStringLiteral("shown")));
}

TEST(SingleInstance, ReaderAndAlarmProgramRunSideBySide) {
    Copy reader(QStringLiteral("vel_reader"), QStringLiteral("window"));
    Copy alarm(QStringLiteral("alarmdesk"), QStringLiteral("alarm"));
    EXPECT_TRUE(reader.waitFor(QStringLiteral("running")));
    EXPECT_TRUE(alarm.waitFor(QStringLiteral("running")));
}

TEST(SingleInstance, AnotherUsersCopyDoesNotCount) {
    QTemporaryDir otherUser;
    QFile::setPermissions(otherUser.path(),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    Copy other(QStringLiteral("vel_reader"), QStringLiteral("window"), otherUser.path());
    EXPECT_TRUE(other.waitFor(QStringLiteral("running")));
}

TEST(SingleInstance, FirstCopyWithoutMainWindowMakesTheSecondComplain) {
    Copy first(QStringLiteral("vel_reader"), QStringLiteral("nowindow"));
    ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    Copy second(QStringLiteral("vel_reader"), QStringLiteral("window"));
    EXPECT_EQ(second.exitCode(), kOtherCopyRuns);
    EXPECT_EQ(second.lines(),
              QStringList{QStringLiteral("message:已有一个实例在运行，但找不到它的主窗口！")});
}

TEST(SingleInstance, CopyThatEndedLeavesNoGuardBehind) {
    {
        Copy first(QStringLiteral("vel_reader"), QStringLiteral("window"));
        ASSERT_TRUE(first.waitFor(QStringLiteral("running")));
    }
    Copy next(QStringLiteral("vel_reader"), QStringLiteral("window"));
    EXPECT_TRUE(next.waitFor(QStringLiteral("running")));
}

}  // namespace
