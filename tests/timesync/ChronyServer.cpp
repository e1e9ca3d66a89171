/*
 * Runs a real chronyd on a free loopback port for tests that need a time server. The constructor
 * writes a configuration into a temporary directory, starts the process and queries it until it
 * replies. Failures do not throw: they leave a message in m_problem and m_ready unset. The
 * destructor stops the process.
 */
#include "ChronyServer.h"

#include <pwd.h>
#include <unistd.h>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QUdpSocket>

#include "alarmdesk/timesync/TimeQuery.h"
#include "support/StopProcess.h"

namespace {

quint16 freeUdpPort() {
    // Binding to port 0 lets the system choose a free port. The socket closes on return, which
    // releases the port for chronyd to bind.
    QUdpSocket probe;
    probe.bind(QHostAddress::LocalHost, 0);
    return probe.localPort();
}

}  // namespace

ChronyServer::ChronyServer() {
    m_port = freeUdpPort();
    const QString conf = m_dir.filePath(QStringLiteral("chrony.conf"));
    QFile file(conf);
    if (!file.open(QIODevice::WriteOnly)) {
        m_problem = QStringLiteral("cannot write ") + conf;
        return;
    }
    // "local stratum 8" lets chronyd answer without any time source of its own, and "cmdport 0"
    // turns its command port off. The pid and drift files go to the temporary directory, so no
    // system path needs to be writable.
    file.write(QStringLiteral("port %1\nbindaddress 127.0.0.1\nallow 127.0.0.1\nlocal stratum 8\n"
                              "cmdport 0\npidfile %2\ndriftfile %3\n")
                   .arg(m_port)
                   .arg(m_dir.filePath(QStringLiteral("chronyd.pid")),
                        m_dir.filePath(QStringLiteral("chrony.drift")))
                   .toUtf8());
    // The configuration must be on disk before chronyd starts and reads it.
    file.close();

    // The build names it: the installed one, or Debian's unpacked.
    const QString chronyd = QStringLiteral(VELMORA_CHRONYD);
    if (!QFileInfo(chronyd).isExecutable()) {
        m_problem = QStringLiteral("no chronyd (%1): scripts/test unpacks Debian's chrony package")
                        .arg(chronyd);
        return;
    }
    // -x: never set the clock; -d: foreground; -U with our own user: no
    // privilege drop, whoever runs the tests.
    const passwd* user = getpwuid(geteuid());
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(
        chronyd,
        {QStringLiteral("-x"), QStringLiteral("-d"), QStringLiteral("-U"), QStringLiteral("-u"),
         QString::fromLocal8Bit(user ? user->pw_name : "root"), QStringLiteral("-f"), conf});
    if (!m_process.waitForStarted()) {
        m_problem = QStringLiteral("chronyd did not start");
        return;
    }
    const velmora::timesync::TimeServer server{QStringLiteral("127.0.0.1"), m_port};
    QDeadlineTimer deadline(15000);
    // A started process may not be listening yet, so it is asked repeatedly for up to 15 seconds.
    // If chronyd exits early, the loop ends at once instead of using up the time.
    while (!m_ready && !deadline.hasExpired() && m_process.state() == QProcess::Running) {
        m_ready = velmora::timesync::queryTime(server, std::chrono::milliseconds(200)).status ==
                  velmora::timesync::QueryResult::Status::Replied;
    }
    if (!m_ready) {
        m_problem = QStringLiteral("chronyd does not answer on port %1").arg(m_port);
    }
}

ChronyServer::~ChronyServer() {
    stop();
}

void ChronyServer::stop() {
    velmora::test::stopProcess(m_process);
}
