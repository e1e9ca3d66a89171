/*
 * Sets up a private desktop portal in a fixed order: configuration files, bus daemon, the test's
 * own connection, mocked back end and finally the real front end. Each step needs the ones before
 * it, so the first failure to start one puts its reason in m_problem, leaves m_ready false and
 * skips the rest. Once ready, the query and signal methods talk to the back end over m_bus, while
 * the code under test uses the front end on the same bus.
 */
#include "ShortcutPortal.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "support/DbusDaemon.h"

namespace {

// Qt keeps connections by name, and opening a name already in use returns the existing connection.
// Two portals alive at once would therefore share one.
const QString kConnectionName = QStringLiteral("private-portal-bus");
const QString kBackendName = QStringLiteral("org.freedesktop.impl.portal.VelmoraTest");
const QString kBackendPath = QStringLiteral("/org/freedesktop/portal/desktop");
// Written to UseIn in the .portal file and set as XDG_CURRENT_DESKTOP; the two must match for the
// back end to be chosen.
const QString kDesktop = QStringLiteral("velmora-test");

// The data folders of the machine, as the XDG base directory rules give them.
QString systemDataFolders() {
    const QString folders = qEnvironmentVariable("XDG_DATA_DIRS");
    return folders.isEmpty() ? QStringLiteral("/usr/local/share:/usr/share") : folders;
}

// What `process` has written to its standard error so far, and how it ended
// if it did.
QString errorOutput(QProcess& process) {
    // A short wait drains the pipe: nothing reads it while the fixture waits.
    process.waitForFinished(200);
    QString text = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.state() == QProcess::NotRunning) {
        // A process that ended with code 1 and the text "no module" gives "(exit code 1) no
        // module". The exit code means nothing after a crash, so that case is worded differently.
        text = (process.exitStatus() == QProcess::CrashExit
                    ? QStringLiteral("(ended by a signal) ")
                    : QStringLiteral("(exit code %1) ").arg(process.exitCode())) +
               text;
    }
    return text.isEmpty() ? QStringLiteral("(no error output)") : text;
}

bool writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    // A short write counts as failure. The file is closed on return, before any process goes
    // looking for it.
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

}  // namespace

ShortcutPortal::ShortcutPortal(const QString& parameters) {
    // The socket lives in this object's temporary folder, so its address is not shared with
    // another run.
    const QString socket = m_dir.filePath(QStringLiteral("bus"));
    const QString address = QStringLiteral("unix:path=") + socket;
    // Where the front end looks for back ends: the .portal files (1.16 reads
    // XDG_DESKTOP_PORTAL_DIR and UseIn), and portals.conf for later versions.
    const QString portals = m_dir.filePath(QStringLiteral("share/xdg-desktop-portal/portals"));
    writeFile(portals + QStringLiteral("/velmora-test.portal"),
              "[portal]\nDBusName=" + kBackendName.toUtf8() +
                  "\nInterfaces=org.freedesktop.impl.portal.GlobalShortcuts;\nUseIn=" +
                  kDesktop.toUtf8() + "\n");
    // In the user's config folder, which later versions read before any
    // system-wide portals.conf.
    writeFile(m_dir.filePath(QStringLiteral("config/xdg-desktop-portal/portals.conf")),
              "[preferred]\ndefault=none\norg.freedesktop.impl.portal.GlobalShortcuts=velmora-"
              "test\n");

    // An empty text means the daemon started; anything else is the reason it did not.
    m_problem = velmora::test::startDbusDaemon(m_daemon, address);
    if (!m_problem.isEmpty()) {
        return;
    }
    m_bus =
        std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(address, kConnectionName));
    if (!m_bus->isConnected()) {
        m_problem = QStringLiteral("no connection to the private bus");
        return;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Both children get this environment, which leads them to the private bus instead of the one
    // of the login session.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), address);
    environment.insert(QStringLiteral("XDG_DESKTOP_PORTAL_DIR"), portals);
    environment.insert(QStringLiteral("XDG_CURRENT_DESKTOP"), kDesktop);
    // The system's data folders stay behind the private one: GIO modules the
    // front end loads (glib-networking's proxy and TLS support, installed with
    // most GNOME and GTK programs) abort without their GSettings schemas.
    environment.insert(QStringLiteral("XDG_DATA_DIRS"),
                       m_dir.filePath(QStringLiteral("share")) + u':' + systemDataFolders());
    // Data and configuration folders inside the temporary folder keep the user's own settings from
    // influencing the result.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("xdg")));
    // Without a display the children cannot open windows on the screen of whoever runs the tests.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));

    m_backend.setProcessEnvironment(environment);
    // The JSON parameters are passed as one argument without a shell, so their quotes and blanks
    // need no escaping.
    m_backend.start(QStringLiteral("/usr/bin/python3"),
                    {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--session"),
                     QStringLiteral("--template"), QStringLiteral(VELMORA_SHORTCUT_BACKEND),
                     QStringLiteral("--parameters"), parameters});
    // The back end has to own its name before the front end starts, so that the name given in the
    // .portal file already has an owner.
    if (!waitForName(kBackendName, m_backend, 30000)) {
        m_problem = QStringLiteral("the back end did not appear: ") + errorOutput(m_backend);
        return;
    }

    m_frontEnd.setProcessEnvironment(environment);
    // -r takes over the name from a running instance, and -v produces the log that frontEndLog()
    // returns.
    m_frontEnd.start(QStringLiteral("/usr/libexec/xdg-desktop-portal"),
                     {QStringLiteral("-r"), QStringLiteral("-v")});
    if (!waitForName(QStringLiteral("org.freedesktop.portal.Desktop"), m_frontEnd, 30000)) {
        m_problem =
            QStringLiteral("the portal front end did not appear: ") + errorOutput(m_frontEnd);
        return;
    }
    // Owning the bus name does not prove that global shortcuts are offered. Reading the
    // interface's version does, and an error reply becomes the problem text.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.portal.Desktop"), kBackendPath,
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << QStringLiteral("org.freedesktop.portal.GlobalShortcuts") << QStringLiteral("version");
    const QDBusMessage version = m_bus->call(ask);
    m_ready = version.type() == QDBusMessage::ReplyMessage;
    if (!m_ready) {
        m_problem = QStringLiteral("the front end has no GlobalShortcuts: ") +
                    version.errorMessage() + u' ' + errorOutput(m_frontEnd);
    }
}

// The connection is closed first, then the processes end with the daemon last, so neither portal
// process loses its bus before being told to stop. This also works after a failed start, since a
// process that never ran has nothing to wait for.
ShortcutPortal::~ShortcutPortal() {
    m_bus.reset();
    QDBusConnection::disconnectFromBus(kConnectionName);
    for (QProcess* process : {&m_frontEnd, &m_backend, &m_daemon}) {
        process->terminate();
        process->waitForFinished();
    }
}

bool ShortcutPortal::waitForName(const QString& name, QProcess& owner, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    // Waiting on the process rather than sleeping reads its output meanwhile,
    // and ends the wait as soon as it dies.
    while (!m_bus->interface()->isServiceRegistered(name) && !deadline.hasExpired() &&
           owner.state() != QProcess::NotRunning) {
        owner.waitForFinished(50);
    }
    // Asked once more because the name may have been claimed after the loop's last look, just
    // before the deadline.
    return m_bus->interface()->isServiceRegistered(name);
}

QString ShortcutPortal::session() const {
    const QDBusMessage reply = m_bus->call(QDBusMessage::createMethodCall(
        kBackendName, kBackendPath, QStringLiteral("org.velmora.Test"),
        QStringLiteral("GetSession")));
    return reply.arguments().value(0).toString();
}

QList<QVariantList> ShortcutPortal::callsOf(const QString& method) const {
    QDBusMessage ask = QDBusMessage::createMethodCall(kBackendName, kBackendPath,
                                                      QStringLiteral("org.freedesktop.DBus.Mock"),
                                                      QStringLiteral("GetMethodCalls"));
    ask << method;
    const QDBusMessage reply = m_bus->call(ask);
    QList<QVariantList> calls;
    // The list arrives still encoded and has to be read strictly in order, with each begin matched
    // by its end.
    const auto list = reply.arguments().value(0).value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        // The time stamp is read only to get to the arguments behind it, and is then dropped.
        quint64 time = 0;
        QVariantList arguments;
        list.beginStructure();
        list >> time >> arguments;
        list.endStructure();
        calls.append(arguments);
    }
    list.endArray();
    return calls;
}

bool ShortcutPortal::emitBackendSignal(const QString& name, const QString& signature,
                                       const QVariantList& arguments) const {
    QDBusMessage call = QDBusMessage::createMethodCall(kBackendName, kBackendPath,
                                                       QStringLiteral("org.freedesktop.DBus.Mock"),
                                                       QStringLiteral("EmitSignal"));
    // The arguments go as one list behind the signature, not spread out: two values still make a
    // single fourth argument.
    call << QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts") << name << signature
         << QVariant(arguments);
    // True means that the mock carried out the request, not that a receiver has already handled
    // the signal.
    return m_bus->call(call).type() == QDBusMessage::ReplyMessage;
}

// Reading empties the buffers, so the next call returns only newer text. Error output comes first,
// whatever the order in which the two streams were written.
QString ShortcutPortal::frontEndLog() {
    return QString::fromLocal8Bit(m_frontEnd.readAllStandardError()) +
           QString::fromLocal8Bit(m_frontEnd.readAllStandardOutput());
}
