#include "LogindMock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");
const QString kConnectionName = QStringLiteral("private-system-bus");

QDBusMessage mockCall(const QString& method) {
    return QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.DBus.Mock"), method);
}

}  // namespace

LogindMock::LogindMock() {
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    const QString address = QStringLiteral("unix:path=") + socket;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"),
                    QStringLiteral("--address=") + address});
    if (!m_daemon.waitForStarted()) {
        m_problem = QStringLiteral("dbus-daemon did not start");
        return;
    }
    QDeadlineTimer deadline(30000);
    while (!QFileInfo::exists(socket) && !deadline.hasExpired()) {
        QThread::msleep(20);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
    m_logind.setProcessEnvironment(environment);
    m_logind.start(QStringLiteral("/usr/bin/python3"),
                   {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
                    QStringLiteral("--template"), QStringLiteral("logind")});
    if (!m_logind.waitForStarted()) {
        m_problem = QStringLiteral("python3 -m dbusmock did not start");
        return;
    }

    m_bus =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kConnectionName));
    if (!m_bus->isConnected()) {
        m_problem =
            QStringLiteral("no connection to the private bus: ") + m_bus->lastError().message();
        return;
    }
    while (!m_bus->interface()->isServiceRegistered(kLogin1) && !deadline.hasExpired()) {
        QThread::msleep(50);
    }
    m_ready = m_bus->interface()->isServiceRegistered(kLogin1);
    if (!m_ready) {
        m_problem = QStringLiteral("logind did not appear on the private bus: ") +
                    QString::fromLocal8Bit(m_logind.readAllStandardError());
    }
}

LogindMock::~LogindMock() {
    m_bus.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
    for (QProcess* process : {&m_logind, &m_daemon}) {
        process->terminate();
        process->waitForFinished();
    }
}

std::vector<LogindMock::Call> LogindMock::receivedCalls() const {
    std::vector<Call> calls;
    const QDBusMessage reply = m_bus->call(mockCall(QStringLiteral("GetCalls")));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        calls.push_back({QStringLiteral("GetCalls failed: ") + reply.errorMessage(), {}});
        return calls;
    }
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        Call call;
        list.beginStructure();
        list >> time >> call.method >> call.arguments;
        list.endStructure();
        calls.push_back(call);
    }
    list.endArray();
    return calls;
}

void LogindMock::clearCalls() const {
    m_bus->call(mockCall(QStringLiteral("ClearCalls")));
}

bool LogindMock::refuse(const QString& method, const QString& signature) const {
    QDBusMessage change = mockCall(QStringLiteral("AddMethod"));
    change << QStringLiteral("org.freedesktop.login1.Manager") << method << signature << QString()
           << QStringLiteral(
                  "raise dbus.exceptions.DBusException('Permission denied', "
                  "name='org.freedesktop.DBus.Error.AccessDenied')");
    return m_bus->call(change).type() == QDBusMessage::ReplyMessage;
}

QString LogindMock::missingBusAddress() const {
    return QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus"));
}

void PrintTo(const LogindMock::Call& call, std::ostream* os) {
    *os << call.method.toStdString() << "(";
    for (const QVariant& argument : call.arguments) {
        *os << argument.toString().toStdString() << " ";
    }
    *os << ")";
}
