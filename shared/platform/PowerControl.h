#pragma once

#include <QDBusConnection>
#include <QString>
#include <functional>

class QObject;

namespace velmora::platform {

// Powers off, restarts or logs off through systemd-logind.
class PowerControl final {
public:
    // The codes of a power-off task's kind.
    enum Kind { PowerOff = 1, Reboot = 2, LogOff = 3 };

    // Talks to logind on `bus`: the system bus unless a test gives its own.
    explicit PowerControl(const QDBusConnection& bus = QDBusConnection::systemBus());

    // Told why logind did not carry out a request (its error text, or that
    // there is no bus to reach it).
    using Refused = std::function<void(const QString& reason)>;

    // Asks logind to power off (1), reboot (2) or end the caller's session (3);
    // any other kind does nothing. The request is sent without waiting for the
    // answer, so an authorisation prompt never blocks the caller. When logind
    // cannot be reached or refuses, `refused` is called later on the thread of
    // `context` (at once when there is no bus); nothing is called once
    // `context` is gone, or when either is null.
    void ShutdownNow(int kind, QObject* context = nullptr, Refused refused = {}) const;

    // How long an answer may take: logind waits while the desktop asks the
    // user to authorise.
    static constexpr int kAnswerTimeoutMs = 10 * 60 * 1000;

private:
    QDBusConnection m_bus;
};

}  // namespace velmora::platform
