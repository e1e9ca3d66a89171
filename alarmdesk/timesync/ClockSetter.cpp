/*
 * Sets the system clock, directly where the process has the right and otherwise through timedated
 * over D-Bus. Both setters return an empty string on success and a Chinese reason on failure.
 */
#include "alarmdesk/timesync/ClockSetter.h"

#include <QDBusMessage>
#include <cerrno>
#include <ctime>

namespace velmora::timesync {

namespace {

// Long enough for the user to answer an authorisation prompt.
constexpr int kSetTimeTimeoutMs = 120000;

// Known error names get their own text; any other, a timeout included, is shown with the message
// D-Bus supplied.
QString refusal(const QDBusMessage& reply) {
    const QString name = reply.errorName();
    if (name == QStringLiteral("org.freedesktop.timedate1.AutomaticTimeSyncEnabled")) {
        return QStringLiteral("系统已开启自动网络校时（NTP），不允许手动设置时间");
    }
    if (name == QStringLiteral("org.freedesktop.DBus.Error.AccessDenied") ||
        name == QStringLiteral("org.freedesktop.DBus.Error.InteractiveAuthorizationRequired")) {
        return QStringLiteral("没有设置系统时间的权限");
    }
    return QStringLiteral("系统拒绝设置时间：") + reply.errorMessage();
}

}  // namespace

TimedateClockSetter::TimedateClockSetter(const QDBusConnection& bus) : m_bus(bus) {}

QString TimedateClockSetter::setTime(qint64 microseconds) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("/org/freedesktop/timedate1"),
        QStringLiteral("org.freedesktop.timedate1"), QStringLiteral("SetTime"));
    // Absolute time, interactive.
    call << microseconds << false << true;
    // Lets the service ask the user for authorisation instead of failing at once for want of it.
    call.setInteractiveAuthorizationAllowed(true);
    // Blocks the calling thread until the reply or the timeout.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kSetTimeTimeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage ? QString() : refusal(reply);
}

QString SystemClockSetter::setTime(qint64 microseconds) {
    timespec moment{};
    // Splits the value into seconds and nanoseconds: 1700000000123456 gives 1700000000 s and
    // 123456000 ns.
    moment.tv_sec = time_t(microseconds / 1000000);
    moment.tv_nsec = long(microseconds % 1000000) * 1000;
    if (clock_settime(CLOCK_REALTIME, &moment) == 0) {
        return {};
    }
    // Only a lack of permission is worth a second try through timedated; other errors are reported
    // with their number.
    if (errno != EPERM) {
        return QStringLiteral("无法设置系统时间（错误%1）").arg(errno);
    }
    return TimedateClockSetter().setTime(microseconds);
}

}  // namespace velmora::timesync
