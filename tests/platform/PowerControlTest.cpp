/*
 * Checks which logind requests PowerControl sends and what it tells a listener when one fails. One
 * mocked logind serves the whole suite, with its record of calls cleared before each test.
 * Requests travel over the mock's bus; the tests then compare that record, or the reasons handed
 * to the listener.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QObject>
#include <QStringList>

#include "LogindMock.h"
#include "shared/platform/PowerControl.h"
#include "support/Wait.h"

using velmora::platform::PowerControl;
using Call = LogindMock::Call;

namespace {

class PowerControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_logind = std::make_unique<LogindMock>();
        ASSERT_TRUE(s_logind->isReady()) << s_logind->problem().toStdString();
    }
    // Ends the mock's processes here rather than during static destruction.
    static void TearDownTestSuite() { s_logind.reset(); }

    void SetUp() override { s_logind->clearCalls(); }

    static inline std::unique_ptr<LogindMock> s_logind;
};

TEST_F(PowerControlTest, EachKindAsksLogindForItsAction) {
    struct Case {
        int kind;
        std::vector<Call> expected;
    };
    // Kinds 1 to 3 give one call each; 0, 4 and -1 lie outside that range and must send nothing.
    const Case cases[] = {
        {1, {{QStringLiteral("PowerOff"), {true}}}},
        {2, {{QStringLiteral("Reboot"), {true}}}},
        {3, {{QStringLiteral("TerminateSession"), {QStringLiteral("auto")}}}},
        {0, {}},
        {4, {}},
        {-1, {}},
    };
    const PowerControl power(s_logind->bus());
    for (const Case& c : cases) {
        // Without this, kind 2 would still find the PowerOff recorded for kind 1.
        s_logind->clearCalls();
        power.ShutdownNow(c.kind);
        EXPECT_EQ(s_logind->receivedCalls(), c.expected) << "kind " << c.kind;
    }
}

TEST_F(PowerControlTest, NoBusIsReportedAtOnceAndSilentWithoutAListener) {
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(s_logind->missingBusAddress(), QStringLiteral("no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    PowerControl(nowhere).ShutdownNow(1);
    QObject context;
    QStringList reasons;
    PowerControl(nowhere).ShutdownNow(1, &context, [&](const QString& why) { reasons << why; });
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    EXPECT_TRUE(s_logind->receivedCalls().empty());
    // Nothing waits between the request and this check, so the reason must have been delivered
    // during the call itself.
    EXPECT_EQ(reasons.size(), 1);
}

TEST_F(PowerControlTest, AnsweredRequestsReportOnlyRefusals) {
    const PowerControl power(s_logind->bus());
    QObject context;
    QStringList reasons;
    const auto note = [&](const QString& why) { reasons << why; };

    power.ShutdownNow(2, &context, note);
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !s_logind->receivedCalls().empty(); }, 5000));
    // The record only proves that the request arrived. The extra time lets a wrongly reported
    // reason come in before the list is checked.
    velmora::test::spinFor(200);
    EXPECT_TRUE(reasons.isEmpty()) << reasons.join(u'|').toStdString();

    // The replacement stays in the shared mock, so later tests of the suite would meet the refusal
    // too.
    ASSERT_TRUE(s_logind->refuse(QStringLiteral("PowerOff"), QStringLiteral("b")));
    power.ShutdownNow(1, &context, note);
    ASSERT_TRUE(velmora::test::waitUntil([&] { return !reasons.isEmpty(); }, 5000));
    EXPECT_TRUE(reasons.front().contains(QStringLiteral("Permission denied")))
        << reasons.front().toStdString();
}

}  // namespace
