/*
 * Launches a session bus for a test and reports failure as text, using the daemon's printed
 * address line as the sign that it is ready.
 */
#include "support/DbusDaemon.h"

#include <QDeadlineTimer>

namespace velmora::test {

QString startDbusDaemon(QProcess& daemon, const QString& address, int timeoutMs) {
    // The daemon prints its address once it listens.
    daemon.start(
        QStringLiteral("dbus-daemon"),
        {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
         QStringLiteral("--print-address=1"), QStringLiteral("--address=") + address});
    if (!daemon.waitForStarted()) {
        return QStringLiteral("dbus-daemon did not start");
    }
    const QDeadlineTimer deadline(timeoutMs);
    while (!daemon.canReadLine()) {
        // An early exit ends the wait at once, with the daemon's own error output in the message.
        if (daemon.state() != QProcess::Running || deadline.hasExpired()) {
            return QStringLiteral("dbus-daemon did not listen on ") + address +
                   QStringLiteral(": ") + QString::fromLocal8Bit(daemon.readAllStandardError());
        }
        // Waits at most a second at a time, then checks state and deadline again.
        daemon.waitForReadyRead(static_cast<int>(qMin<qint64>(deadline.remainingTime(), 1000)));
    }
    daemon.readLine();
    return {};
}

}  // namespace velmora::test
