#include <gtest/gtest.h>

#include <memory>

#include "LogindMock.h"
#include "shared/platform/PowerControl.h"

using velmora::platform::PowerControl;
using Call = LogindMock::Call;

namespace {

class PowerControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_logind = std::make_unique<LogindMock>();
        ASSERT_TRUE(s_logind->isReady()) << s_logind->problem().toStdString();
    }
    static void TearDownTestSuite() { s_logind.reset(); }

    void SetUp() override { s_logind->clearCalls(); }

    static inline std::unique_ptr<LogindMock> s_logind;
};

TEST_F(PowerControlTest, EachKindAsksLogindForItsAction) {
    struct Case {
        int kind;
        std::vector<Call> expected;
    };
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
        s_logind->clearCalls();
        power.ShutdownNow(c.kind);
        EXPECT_EQ(s_logind->receivedCalls(), c.expected) << "kind " << c.kind;
    }
}

TEST_F(PowerControlTest, NoLogindIsSilent) {
    const QDBusConnection nowhere =
        QDBusConnection::connectToBus(s_logind->missingBusAddress(), QStringLiteral("no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    PowerControl(nowhere).ShutdownNow(1);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    EXPECT_TRUE(s_logind->receivedCalls().empty());
}

}  // namespace
