/*
 * Runs a bus daemon and a python-dbusmock template as child processes and gives tests a connection
 * to that private bus. The constructor stops at the first failure with the reason in m_problem and
 * m_ready still false, so a test has to check readiness before using the bus. After that, reading
 * or clearing calls, emitting signals and replacing methods are blocking calls to the mock's
 * control interface, built by mockCall().
 */
#include "SystemBusMock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QThread>

#include "support/DbusDaemon.h"

namespace {

// Used for system and session mocks alike. Qt hands out the existing connection for a name in use,
// so one mock must be gone before the next is created.
const QString kConnectionName = QStringLiteral("private-system-bus");

}  // namespace

SystemBusMock::SystemBusMock(Service service) : m_service(std::move(service)) {
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    const QString address = QStringLiteral("unix:path=") + socket;
    const char* const variable =
        m_service.sessionBus ? "DBUS_SESSION_BUS_ADDRESS" : "DBUS_SYSTEM_BUS_ADDRESS";
    // Also changes the test process itself, so it has to happen before the code under test opens
    // its default bus: Qt connects to that once and keeps the connection.
    qputenv(variable, address.toUtf8());

    m_problem = velmora::test::startDbusDaemon(m_daemon, address);
    if (!m_problem.isEmpty()) {
        return;
    }
    // Starting Python and waiting for its name share these 30 seconds.
    QDeadlineTimer deadline(30000);

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(variable), address);
    m_mock.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("-m"), QStringLiteral("dbusmock")};
    arguments << (m_service.sessionBus ? QStringLiteral("--session") : QStringLiteral("--system"))
              << QStringLiteral("--template") << m_service.templateName;
    m_mock.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!m_mock.waitForStarted()) {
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
    // A started process is not yet a usable service: Python still has to load the template and
    // claim the name.
    while (!m_bus->interface()->isServiceRegistered(m_service.busName) && !deadline.hasExpired()) {
        QThread::msleep(50);
    }
    m_ready = m_bus->interface()->isServiceRegistered(m_service.busName);
    if (!m_ready) {
        m_problem = m_service.templateName +
                    QStringLiteral(" did not appear on the private bus: ") +
                    QString::fromLocal8Bit(m_mock.readAllStandardError());
    }
}

SystemBusMock::~SystemBusMock() {
    // The mock ends before the daemon, so it still has its bus while shutting down.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
    for (QProcess* process : {&m_mock, &m_daemon}) {
        process->terminate();
        process->waitForFinished();
    }
}

std::vector<SystemBusMock::Call> SystemBusMock::receivedCalls() const {
    std::vector<Call> calls;
    const QDBusMessage reply = m_bus->call(mockCall(QStringLiteral("GetCalls")));
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // A failed query is returned as a made-up call, so a comparison fails and shows the reason
        // instead of passing as an empty record.
        calls.push_back({QStringLiteral("GetCalls failed: ") + reply.errorMessage(), {}});
        return calls;
    }
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 time = 0;
        Call call;
        list.beginStructure();
        // The time is left out of Call, so calls compare by method and arguments alone.
        list >> time >> call.method >> call.arguments;
        list.endStructure();
        calls.push_back(call);
    }
    list.endArray();
    return calls;
}

void SystemBusMock::clearCalls() const {
    m_bus->call(mockCall(QStringLiteral("ClearCalls")));
}

QDBusMessage SystemBusMock::mockCall(const QString& method) const {
    return QDBusMessage::createMethodCall(m_service.busName, m_service.objectPath,
                                          QStringLiteral("org.freedesktop.DBus.Mock"), method);
}

bool SystemBusMock::emitSignal(const QString& interface, const QString& name,
                               const QString& signature, const QVariantList& arguments) const {
    QDBusMessage call = mockCall(QStringLiteral("EmitSignal"));
    call << interface << name << signature << QVariant(arguments);
    return m_bus->call(call).type() == QDBusMessage::ReplyMessage;
}

bool SystemBusMock::replaceMethod(const QString& interface, const QString& name,
                                  const QString& inSignature, const QString& code,
                                  const QString& outSignature) const {
    QDBusMessage call = mockCall(QStringLiteral("AddMethod"));
    // AddMethod takes the output signature before the code, the reverse of this method's own
    // parameter order.
    call << interface << name << inSignature << outSignature << code;
    return m_bus->call(call).type() == QDBusMessage::ReplyMessage;
}

QString SystemBusMock::missingBusAddress() const {
    // No daemon listens at this path in the temporary folder, so connecting to it fails.
    return QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("no-bus"));
}

void PrintTo(const SystemBusMock::Call& call, std::ostream* os) {
    *os << call.method.toStdString() << "(";
    // PowerOff with true prints as "PowerOff(true )". A list or map has no simple text form and
    // may show up empty.
    for (const QVariant& argument : call.arguments) {
        *os << argument.toString().toStdString() << " ";
    }
    *os << ")";
}
