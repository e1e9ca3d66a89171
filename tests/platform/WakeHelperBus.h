#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include "SystemBusMock.h"

// The real wake helper on a private system bus beside python-dbusmock's
// polkit, writing to a folder that stands in for the real-time clock's: the
// machine's clock and polkit are never asked.
class WakeHelperBus final {
public:
    WakeHelperBus();
    ~WakeHelperBus();
    WakeHelperBus(const WakeHelperBus&) = delete;
    WakeHelperBus& operator=(const WakeHelperBus&) = delete;

    bool isReady() const { return m_problem.isEmpty(); }
    const QString& problem() const { return m_problem; }
    const QDBusConnection& bus() const { return m_polkit.bus(); }
    const SystemBusMock& polkit() const { return m_polkit; }

    // Whether polkit authorises the wake action.
    void allow(bool allowed) const;
    // The fake clock's wakealarm file as the helper left it.
    QByteArray wakeAlarm() const;
    void setWakeAlarm(const QByteArray& contents) const;
    // Stops the helper: the name has no owner and nothing can start it.
    void stopHelper();
    // What the helper logged so far.
    QString helperLog();

private:
    SystemBusMock m_polkit;
    QTemporaryDir m_rtc;
    QProcess m_helper;
    QString m_problem;
};
