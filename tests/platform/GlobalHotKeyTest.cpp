/*
 * Tests a system-wide key combination from outside: a separate hot_key_probe process holds Alt+Q,
 * xdotool sends the key presses, and the probe's printed lines show what reached it. Probes and
 * xdotool meet on one virtual X display because both get the fixture's environment. A test waits
 * for "registered" before pressing, since a press sent earlier would find no grab and be lost.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <memory>

#include "shared/platform/GlobalHotKey.h"
#include "support/VirtualDisplay.h"

namespace {

using velmora::platform::GlobalHotKey;

// A private virtual X server on a free display for the whole suite.
class GlobalHotKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { s_x = std::make_unique<velmora::test::VirtualDisplay>(); }
    static void TearDownTestSuite() { s_x.reset(); }

    void SetUp() override {
        if (s_x->display().isEmpty()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
    }

    static QProcessEnvironment x11Environment() { return s_x->environment(); }

    // One program holding (or trying to hold) Alt+Q.
    class Probe {
    public:
        Probe() {
            m_process.setProcessEnvironment(x11Environment());
            m_process.start(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/hot_key_probe"));
        }
        // Closing the write channel ends the probe's standard input, which makes it quit. Waiting
        // again after a kill means the process, and with it the grab, is gone when the destructor
        // returns.
        ~Probe() {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
        // Each read drains the pipe, so the output is kept and split afresh; a line that arrives
        // in two pieces still counts once.
        int count(const QString& line) {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            return int(m_output.split(u'\n').count(line));
        }
        bool waitFor(const QString& line, int times = 1) {
            return QTest::qWaitFor([&] { return count(line) >= times; }, 10000);
        }

    private:
        QProcess m_process;
        QString m_output;
    };

    // A failed ASSERT leaves just this helper; the calling test runs on with the failure recorded.
    static void press(const QString& keys) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(x11Environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    static inline std::unique_ptr<velmora::test::VirtualDisplay> s_x;
};

TEST_F(GlobalHotKeyTest, PressingTheCombinationAnywhereReachesTheProgram) {
    Probe probe;
    ASSERT_TRUE(probe.waitFor(QStringLiteral("registered")));
    press(QStringLiteral("q"));
    press(QStringLiteral("ctrl+q"));
    press(QStringLiteral("alt+q"));
    ASSERT_TRUE(probe.waitFor(QStringLiteral("activated")));
    press(QStringLiteral("alt+q"));
    ASSERT_TRUE(probe.waitFor(QStringLiteral("activated"), 2));
    // waitFor is content with two or more lines, so a surplus one gets time to arrive before the
    // exact count.
    QTest::qWait(200);
    EXPECT_EQ(probe.count(QStringLiteral("activated")), 2);  // plain q and Ctrl+Q did nothing
}

TEST_F(GlobalHotKeyTest, CombinationHeldByAnotherProgramIsReportedAsFailed) {
    Probe holder;
    ASSERT_TRUE(holder.waitFor(QStringLiteral("registered")));
    // Started after the holder has registered, so which of the two owns Alt+Q is settled.
    Probe late;
    EXPECT_TRUE(late.waitFor(QStringLiteral("failed")));
    press(QStringLiteral("alt+q"));
    EXPECT_TRUE(holder.waitFor(QStringLiteral("activated")));
}

TEST_F(GlobalHotKeyTest, CombinationIsFreeAgainOnceItsOwnerEnds) {
    {
        Probe first;
        ASSERT_TRUE(first.waitFor(QStringLiteral("registered")));
    }
    Probe second;
    EXPECT_TRUE(second.waitFor(QStringLiteral("registered")));
}

// Runs without the fixture, in the test process itself, which is not given the virtual display's
// environment.
TEST(GlobalHotKey, WithoutAnX11DisplayRegistrationFails) {
    GlobalHotKey hotKey(Qt::AltModifier, Qt::Key_M);
    EXPECT_FALSE(hotKey.isRegistered());
}

}  // namespace
