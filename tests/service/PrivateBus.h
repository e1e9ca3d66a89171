#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A session bus of its own (dbus-daemon on a socket in a temporary folder);
// nothing reaches the user's desktop bus.
class PrivateBus {
public:
    PrivateBus();
    ~PrivateBus();
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool isReady() const { return m_ready; }
    QString address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QString m_address;
    QProcess m_daemon;
    bool m_ready = false;
};

// One run of a command to its end, the event loop turning meanwhile (a
// service in this process keeps answering).
struct CommandRun {
    int exitCode = -1;
    QString out;
    QString err;
    bool finished = false;
};
CommandRun runCommand(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, int timeoutMs = 30000);

// `gdbus call` on the service of the running program.
CommandRun callService(const QString& busAddress, const QString& method,
                       const QStringList& arguments);

// The built alarmdesk program beside the test.
QString alarmdeskPath();
