#include <gtest/gtest.h>

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <memory>

#include "shared/platform/PowerControl.h"

using velmora::platform::PowerControl;

namespace {

const QString kLogin1 = QStringLiteral("org.freedesktop.login1");

struct Call {
    QString method;
    QVariantList arguments;
    bool operator==(const Call&) const = default;
};

void PrintTo(const Call& call, std::ostream* os) {
    *os << call.method.toStdString() << "(";
    for (const QVariant& argument : call.arguments) {
        *os << argument.toString().toStdString() << " ";
    }
    *os << ")";
}

// A private bus with python-dbusmock's logind on it, standing in for the
// system bus: nothing here reaches the machine's real logind.
class PowerControlTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = std::make_unique<QTemporaryDir>();
        const QString socket = s_dir->filePath(QStringLiteral("bus"));
        const QString address = QStringLiteral("unix:path=") + socket;
        // Whatever in this process asks for the system bus gets the private one.
        qputenv("DBUS_SYSTEM_BUS_ADDRESS", address.toUtf8());

        s_daemon = std::make_unique<QProcess>();
        s_daemon->start(QStringLiteral("dbus-daemon"),
                        {QStringLiteral("--session"), QStringLiteral("--nofork"),
                         QStringLiteral("--address=") + address});
        ASSERT_TRUE(s_daemon->waitForStarted());
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socket) && !deadline.hasExpired()) {
            QThread::msleep(20);
        }

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), address);
        s_logind = std::make_unique<QProcess>();
        s_logind->setProcessEnvironment(environment);
        s_logind->start(
            QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-m"), QStringLiteral("dbusmock"), QStringLiteral("--system"),
             QStringLiteral("--template"), QStringLiteral("logind")});
        ASSERT_TRUE(s_logind->waitForStarted());

        s_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address, QStringLiteral("private-system-bus")));
        ASSERT_TRUE(s_bus->isConnected());
        while (!s_bus->interface()->isServiceRegistered(kLogin1) && !deadline.hasExpired()) {
            QThread::msleep(50);
        }
        ASSERT_TRUE(s_bus->interface()->isServiceRegistered(kLogin1));
    }

    static void TearDownTestSuite() {
        s_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("private-system-bus"));
        for (auto* process : {s_logind.get(), s_daemon.get()}) {
            if (process != nullptr) {
                process->terminate();
                process->waitForFinished();
            }
        }
        s_logind.reset();
        s_daemon.reset();
        s_dir.reset();
    }

    static QDBusMessage mockCall(const QString& method) {
        return QDBusMessage::createMethodCall(kLogin1, QStringLiteral("/org/freedesktop/login1"),
                                              QStringLiteral("org.freedesktop.DBus.Mock"), method);
    }

    // The calls logind received since the last ClearCalls. Messages from one
    // connection arrive in order, so this also sees a call just sent.
    static std::vector<Call> receivedCalls() {
        const QDBusMessage reply = s_bus->call(mockCall(QStringLiteral("GetCalls")));
        std::vector<Call> calls;
        if (reply.type() != QDBusMessage::ReplyMessage) {
            ADD_FAILURE() << reply.errorMessage().toStdString();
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

    void SetUp() override { s_bus->call(mockCall(QStringLiteral("ClearCalls"))); }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<QProcess> s_daemon;
    static inline std::unique_ptr<QProcess> s_logind;
    static inline std::unique_ptr<QDBusConnection> s_bus;
};

TEST_F(PowerControlTest, EachKindAsksLogindForItsAction) {
    struct Case {
        int kind;
        std::vector<Call> expected;
    };
    const Case cases[] = {
        {1, {{QStringLiteral("PowerOff"), {true}}}},
        {2, {{QStringLiteral("Reboot"), {true}}}},
        {3, {{QStringLiteral("TerminateSession"), {QStringLiteral("auto")}}}},
        {0, {}},
        {4, {}},
        {-1, {}},
    };
    const PowerControl power(*s_bus);
    for (const Case& c : cases) {
        s_bus->call(mockCall(QStringLiteral("ClearCalls")));
        power.ShutdownNow(c.kind);
        EXPECT_EQ(receivedCalls(), c.expected) << "kind " << c.kind;
    }
}

TEST_F(PowerControlTest, NoLogindIsSilent) {
    const QDBusConnection nowhere = QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + s_dir->filePath(QStringLiteral("no-bus")),
        QStringLiteral("no-bus"));
    ASSERT_FALSE(nowhere.isConnected());
    PowerControl(nowhere).ShutdownNow(1);
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    EXPECT_TRUE(receivedCalls().empty());
}

}  // namespace
