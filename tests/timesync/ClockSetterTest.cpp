/*
 * Checks TimedateClockSetter against a mock of timedated, reached through the mock's own bus
 * connection. One mock serves all tests of the fixture: each test starts with an empty call
 * record, gives the bus to a new setter and looks at the text that setTime returns, where empty
 * means the time was set. A method replaced on the mock stays replaced, so the order of the tests
 * matters. The test outside the fixture needs no mock, as its connection never opens.
 */
#include <gtest/gtest.h>

#include <memory>

#include "alarmdesk/timesync/ClockSetter.h"
#include "platform/SystemBusMock.h"

using velmora::timesync::TimedateClockSetter;
using Call = SystemBusMock::Call;

namespace {

const QString kTimedate = QStringLiteral("org.freedesktop.timedate1");

class ClockSetterTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_timedated = std::make_unique<SystemBusMock>(SystemBusMock::Service{
            QStringLiteral("timedated"), kTimedate, QStringLiteral("/org/freedesktop/timedate1")});
        ASSERT_TRUE(s_timedated->isReady()) << s_timedated->problem().toStdString();
    }
    static void TearDownTestSuite() { s_timedated.reset(); }

    // The mock lives on between tests, so a SetTime from an earlier one would otherwise break the
    // exact comparison of received calls.
    void SetUp() override { s_timedated->clearCalls(); }

    static inline std::unique_ptr<SystemBusMock> s_timedated;
};

TEST_F(ClockSetterTest, AsksTimedatedForTheAbsoluteTimeInteractively) {
    TimedateClockSetter setter(s_timedated->bus());
    const qint64 microseconds = 1704067200500000;
    EXPECT_EQ(setter.setTime(microseconds), QString());
    // After the time come the flags relative and interactive. 1704067200500000 is 1704067200.5 s,
    // so the half second has to arrive too.
    const std::vector<Call> expected = {
        {QStringLiteral("SetTime"), {QVariant::fromValue(microseconds), false, true}}};
    EXPECT_EQ(s_timedated->receivedCalls(), expected);
}

// Must stay last: it replaces SetTime for the rest of the suite.
TEST_F(ClockSetterTest, ARefusalIsReportedInWords) {
    ASSERT_TRUE(s_timedated->replaceMethod(
        kTimedate, QStringLiteral("SetTime"), QStringLiteral("xbb"),
        QStringLiteral("raise dbus.exceptions.DBusException('Automatic time synchronization is "
                       "enabled', name='org.freedesktop.timedate1.AutomaticTimeSyncEnabled')")));
    TimedateClockSetter setter(s_timedated->bus());
    const QString reason = setter.setTime(1704067200000000);
    // Neither the error's name nor its message contains "NTP", so a match shows that the setter
    // words the reason itself.
    EXPECT_TRUE(reason.contains(QStringLiteral("NTP"))) << reason.toStdString();

    ASSERT_TRUE(s_timedated->replaceMethod(
        kTimedate, QStringLiteral("SetTime"), QStringLiteral("xbb"),
        QStringLiteral("raise dbus.exceptions.DBusException('no', "
                       "name='org.freedesktop.DBus.Error.AccessDenied')")));
    EXPECT_EQ(setter.setTime(1704067200000000), QStringLiteral("没有设置系统时间的权限"));
}

TEST(ClockSetterBusTest, NoTimedatedIsReportedNotClaimedAsSet) {
    QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
    TimedateClockSetter setter(nowhere);
    EXPECT_FALSE(setter.setTime(1704067200000000).isEmpty());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

}  // namespace
