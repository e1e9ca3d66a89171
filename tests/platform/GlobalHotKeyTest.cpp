#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTest>
#include <memory>

#include "shared/platform/GlobalHotKey.h"

namespace {

using velmora::platform::GlobalHotKey;

// A private virtual X server on a free display for the whole suite.
class GlobalHotKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_xvfb = std::make_unique<QProcess>();
        // -displayfd picks a free display and writes its number to stdout.
        s_xvfb->start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("640x480x24")});
        if (s_xvfb->waitForStarted(10000) &&
            QTest::qWaitFor([] { return s_xvfb->canReadLine(); }, 10000)) {
            const QByteArray number = s_xvfb->readLine().trimmed();
            if (!number.isEmpty()) {
                s_display = u':' + QString::fromLatin1(number);
            }
        }
    }
    static void TearDownTestSuite() {
        s_xvfb->terminate();
        s_xvfb->waitForFinished(5000);
        s_xvfb.reset();
    }

    void SetUp() override {
        if (s_display.isEmpty()) {
            GTEST_SKIP() << "Xvfb did not start";
        }
    }

    static QProcessEnvironment x11Environment() {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), s_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("XAUTHORITY"));
        return env;
    }

    // One program holding (or trying to hold) Alt+Q.
    class Probe {
    public:
        Probe() {
            m_process.setProcessEnvironment(x11Environment());
            m_process.start(QCoreApplication::applicationDirPath() +
                            QStringLiteral("/hot_key_probe"));
        }
        ~Probe() {
            m_process.closeWriteChannel();
            if (!m_process.waitForFinished(5000)) {
                m_process.kill();
                m_process.waitForFinished();
            }
        }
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

    static void press(const QString& keys) {
        QProcess xdotool;
        xdotool.setProcessEnvironment(x11Environment());
        xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keys});
        ASSERT_TRUE(xdotool.waitForFinished(10000));
        ASSERT_EQ(xdotool.exitCode(), 0);
    }

    static inline std::unique_ptr<QProcess> s_xvfb;
    static inline QString s_display;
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
    QTest::qWait(200);
    EXPECT_EQ(probe.count(QStringLiteral("activated")), 2);  // plain q and Ctrl+Q did nothing
}

TEST_F(GlobalHotKeyTest, CombinationHeldByAnotherProgramIsReportedAsFailed) {
    Probe holder;
    ASSERT_TRUE(holder.waitFor(QStringLiteral("registered")));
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

TEST(GlobalHotKey, WithoutAnX11DisplayRegistrationFails) {
    GlobalHotKey hotKey(Qt::AltModifier, Qt::Key_M);
    EXPECT_FALSE(hotKey.isRegistered());
}

}  // namespace
