#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QVariantList>
#include <memory>
#include <ostream>
#include <vector>

// python-dbusmock's logind on a private bus of its own, standing in for the
// system bus: nothing reaches the machine's real logind. Whatever in the
// process asks for the system bus afterwards gets the private one.
class LogindMock final {
public:
    struct Call {
        QString method;
        QVariantList arguments;
        bool operator==(const Call&) const = default;
    };

    LogindMock();
    ~LogindMock();
    LogindMock(const LogindMock&) = delete;
    LogindMock& operator=(const LogindMock&) = delete;

    // True once the bus runs and logind is registered on it.
    bool isReady() const { return m_ready; }
    // What went wrong when it is not ready.
    const QString& problem() const { return m_problem; }
    const QDBusConnection& bus() const { return *m_bus; }
    // The calls logind received since the last clearCalls. Messages from one
    // connection arrive in order, so this also sees a call just sent.
    std::vector<Call> receivedCalls() const;
    void clearCalls() const;
    // From now on logind answers `method` (of the manager, with arguments of
    // D-Bus `signature`) with an access-denied error, as after a refused
    // authorisation. True when the mock took the change.
    bool refuse(const QString& method, const QString& signature) const;
    // A path where no bus listens.
    QString missingBusAddress() const;

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_logind;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_ready = false;
    QString m_problem;
};

void PrintTo(const LogindMock::Call& call, std::ostream* os);
