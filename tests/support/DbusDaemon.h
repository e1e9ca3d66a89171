#pragma once

#include <QProcess>
#include <QString>

namespace velmora::test {

// Starts a private dbus-daemon in `daemon` on `address` (a "unix:path=…"
// address) and waits until it accepts connections: the daemon creates its
// socket before it listens on it, so the socket's presence is not enough.
// Returns an empty string when the bus is ready, otherwise what went wrong.
QString startDbusDaemon(QProcess& daemon, const QString& address, int timeoutMs = 30000);

}  // namespace velmora::test
