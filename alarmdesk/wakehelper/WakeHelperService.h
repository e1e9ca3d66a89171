#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QTimer>

#include "alarmdesk/wakehelper/PolkitCheck.h"
#include "alarmdesk/wakehelper/RtcWakeAlarm.h"

// org.velmora.WakeHelper on the system bus: sets the real-time clock's wake
// alarm for an authorised caller. It takes nothing but a time, and quits when
// left idle (the bus starts it again for the next request).
class WakeHelperService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.velmora.WakeHelper")
public:
    static constexpr auto kBusName = "org.velmora.WakeHelper";
    static constexpr auto kObjectPath = "/org/velmora/WakeHelper";
    static constexpr auto kActionId = "org.velmora.wakehelper.set-wake-time";
    static constexpr int kIdleQuitMs = 60 * 1000;

    WakeHelperService(const QDBusConnection& bus, RtcWakeAlarm alarm, QObject* parent = nullptr);

public slots:
    // Wakes the computer at `wakeTime` (epoch seconds); 0 clears the alarm.
    // Refused with an error for a time in the past or over a year ahead, and
    // for a caller polkit does not authorise.
    Q_SCRIPTABLE void SetWakeTime(qlonglong wakeTime);

private:
    void refuse(const QString& errorName, const QString& reason, const QString& caller);

    QDBusConnection m_bus;
    PolkitCheck m_polkit;
    RtcWakeAlarm m_alarm;
    QTimer m_idle;
};
