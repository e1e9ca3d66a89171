#pragma once

#include <QDBusConnection>
#include <QString>

namespace velmora::timesync {

// Sets the computer's clock. Called on a worker thread, so an implementation
// may block (an authorisation prompt, for one).
class ClockSetter {
public:
    virtual ~ClockSetter() = default;
    // Sets the clock to `microseconds` since 1970-01-01 UTC. Empty when it
    // was set; otherwise why not, in words for the user.
    virtual QString setTime(qint64 microseconds) = 0;
};

// Asks systemd-timedated (org.freedesktop.timedate1.SetTime) on `bus`, with
// interactive authorisation allowed: the desktop's prompt decides.
class TimedateClockSetter final : public ClockSetter {
public:
    explicit TimedateClockSetter(const QDBusConnection& bus = QDBusConnection::systemBus());
    QString setTime(qint64 microseconds) override;

private:
    QDBusConnection m_bus;
};

// The program's setter: clock_settime when the process may set the clock,
// otherwise timedated on the system bus.
class SystemClockSetter final : public ClockSetter {
public:
    QString setTime(qint64 microseconds) override;
};

}  // namespace velmora::timesync
