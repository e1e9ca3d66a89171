/*
 * Runs a test's own D-Bus daemon and the commands that talk to it. The constructor starts the
 * daemon on a socket in the temporary folder, and the destructor ends it. callService builds a
 * gdbus command line, points its environment at the given bus and leaves the run to runCommand.
 */
#include "service/PrivateBus.h"

#include <QCoreApplication>

#include "support/DbusDaemon.h"
#include "support/Wait.h"

PrivateBus::PrivateBus() {
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    m_address = QStringLiteral("unix:path=") + socket;
    // startDbusDaemon answers with a text, and an empty one means success, so a test asks
    // isReady() before it uses the address.
    m_ready = velmora::test::startDbusDaemon(m_daemon, m_address).isEmpty();
}

PrivateBus::~PrivateBus() {
    m_daemon.terminate();
    m_daemon.waitForFinished(5000);
}

CommandRun runCommand(const QString& program, const QStringList& arguments,
                      const QProcessEnvironment& environment, int timeoutMs) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    CommandRun run;
    // A blocking waitForFinished would stop the event loop, and a service in this thread could not
    // answer the command being waited for.
    run.finished = velmora::test::waitUntil([&] { return process.state() == QProcess::NotRunning; },
                                            timeoutMs);
    if (!run.finished) {
        process.kill();
        process.waitForFinished(5000);
    }
    // A command killed after the timeout did not exit normally, so it reports -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

CommandRun callService(const QString& busAddress, const QString& method,
                       const QStringList& arguments) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    QStringList call = {
        QStringLiteral("call"),          QStringLiteral("--session"),
        QStringLiteral("--dest"),        QStringLiteral("org.velmora.alarmdesk"),
        QStringLiteral("--object-path"), QStringLiteral("/org/velmora/alarmdesk"),
        QStringLiteral("--method"),      QStringLiteral("org.velmora.alarmdesk.") + method};
    return runCommand(QStringLiteral("gdbus"), call + arguments, environment);
}

QString alarmdeskPath() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/alarmdesk");
}
