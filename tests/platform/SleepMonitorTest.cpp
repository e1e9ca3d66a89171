/*
 * Feeds both values of logind's sleep signal to a SleepMonitor and collects what it reports in one
 * list, so that the order counts as well.
 */
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QStringList>

#include "LogindMock.h"
#include "shared/platform/SleepMonitor.h"
#include "support/Wait.h"

using velmora::platform::SleepMonitor;

namespace {

// logind's PrepareForSleep, sent by the mock on a private system bus, in both
// directions; without a bus the monitor stays silent.
TEST(SleepMonitorTest, ReportsSleepAndResumeFromLogind) {
    // Declared before the monitor and so destroyed after it, which keeps the bus running for as
    // long as the monitor exists.
    LogindMock logind;
    ASSERT_TRUE(logind.isReady()) << logind.problem().toStdString();
    SleepMonitor monitor(logind.bus());
    // A D-Bus signal is not kept for late subscribers, so listening has to be established before
    // the first one is sent.
    ASSERT_TRUE(monitor.isListening());
    QStringList seen;
    QObject::connect(&monitor, &SleepMonitor::aboutToSleep,
                     [&] { seen << QStringLiteral("sleep"); });
    QObject::connect(&monitor, &SleepMonitor::resumed, [&] { seen << QStringLiteral("resume"); });

    const auto prepare = [&](bool sleeping) {
        return logind.emitSignal(QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                                 {sleeping});
    };
    ASSERT_TRUE(prepare(true));
    // Waiting for each report before sending the next signal shows which value caused which entry.
    ASSERT_TRUE(velmora::test::waitUntil([&] { return seen.size() == 1; }));
    ASSERT_TRUE(prepare(false));
    ASSERT_TRUE(velmora::test::waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("sleep"), QStringLiteral("resume")}));

    // No connection was opened under this name here, so the object is simply unconnected.
    SleepMonitor without(QDBusConnection(QStringLiteral("no-bus")));
    EXPECT_FALSE(without.isListening());
}

}  // namespace
