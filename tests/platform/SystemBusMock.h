#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <ostream>
#include <vector>

// A python-dbusmock template (logind, timedated...) on a private bus of its
// own, standing in for the system bus (or, for a session template such as
// notification_daemon, the session bus): nothing reaches the machine's real
// service. Whatever in the process asks for that bus afterwards gets the
// private one.
class SystemBusMock {
public:
    struct Call {
        QString method;
        QVariantList arguments;
        bool operator==(const Call&) const = default;
    };

    // The template's name, its bus name and its main object.
    struct Service {
        QString templateName;
        QString busName;
        QString objectPath;
        bool sessionBus = false;  // the template belongs on the session bus
    };

    explicit SystemBusMock(Service service);
    virtual ~SystemBusMock();
    SystemBusMock(const SystemBusMock&) = delete;
    SystemBusMock& operator=(const SystemBusMock&) = delete;

    // True once the bus runs and the service is registered on it.
    bool isReady() const { return m_ready; }
    // What went wrong when it is not ready.
    const QString& problem() const { return m_problem; }
    const QDBusConnection& bus() const { return *m_bus; }
    // The calls the service received since the last clearCalls. Messages from one
    // connection arrive in order, so this also sees a call just sent.
    std::vector<Call> receivedCalls() const;
    void clearCalls() const;
    // A path where no bus listens.
    QString missingBusAddress() const;
    // Has the main object emit `name` of `interface` with these arguments
    // (D-Bus `signature`). True when the mock took it.
    bool emitSignal(const QString& interface, const QString& name, const QString& signature,
                    const QVariantList& arguments) const;
    // Replaces a method of the main object: `code` is the Python body
    // python-dbusmock runs (it may raise a D-Bus error). True when accepted.
    bool replaceMethod(const QString& interface, const QString& name, const QString& inSignature,
                       const QString& code, const QString& outSignature = QString()) const;

private:
    QDBusMessage mockCall(const QString& method) const;

    Service m_service;
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_mock;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_ready = false;
    QString m_problem;
};

void PrintTo(const SystemBusMock::Call& call, std::ostream* os);
