#pragma once

#include <QDBusConnection>

namespace velmora::platform {

// Powers off, restarts or logs off through systemd-logind.
class PowerControl final {
public:
    // The codes of a power-off task's kind.
    enum Kind { PowerOff = 1, Reboot = 2, LogOff = 3 };

    // Talks to logind on `bus`: the system bus unless a test gives its own.
    explicit PowerControl(const QDBusConnection& bus = QDBusConnection::systemBus());

    // Asks logind to power off (1), reboot (2) or end the caller's session (3);
    // any other kind does nothing. The request is sent without waiting for the
    // answer, so an authorisation prompt never blocks the caller; a refusal is
    // silent and the program goes on running.
    void ShutdownNow(int kind) const;

private:
    QDBusConnection m_bus;
};

}  // namespace velmora::platform
