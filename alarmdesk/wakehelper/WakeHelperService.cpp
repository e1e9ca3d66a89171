/*
 * Serves a D-Bus request to set or clear the wake alarm: it logs the caller, checks the time, asks
 * polkit and then writes the clock file. The first step that fails ends the request with an error
 * reply. A single-shot timer, restarted by each request, quits the application once it runs out.
 */
#include "alarmdesk/wakehelper/WakeHelperService.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDateTime>
#include <QLoggingCategory>

#include "alarmdesk/wakehelper/WakeTimeRule.h"

namespace {
Q_LOGGING_CATEGORY(helperLog, "velmora.wakehelper")

const QString kInvalidTime = QStringLiteral("org.velmora.WakeHelper.Error.InvalidTime");
const QString kNotAuthorized = QStringLiteral("org.velmora.WakeHelper.Error.NotAuthorized");
const QString kFailed = QStringLiteral("org.velmora.WakeHelper.Error.Failed");
}  // namespace

WakeHelperService::WakeHelperService(const QDBusConnection& bus, RtcWakeAlarm alarm,
                                     QObject* parent)
    : QObject(parent), m_bus(bus), m_polkit(bus), m_alarm(std::move(alarm)) {
    m_idle.setSingleShot(true);
    m_idle.setInterval(kIdleQuitMs);
    connect(&m_idle, &QTimer::timeout, qApp, &QCoreApplication::quit);
    m_idle.start();
}

void WakeHelperService::SetWakeTime(qlonglong wakeTime) {
    m_idle.start();
    // message() holds the call only while Qt delivers it over D-Bus, so this slot relies on being
    // invoked from the bus.
    const QString caller = message().service();
    // The uid serves the log text only; polkit is asked about the bus name.
    const uint uid = m_bus.interface()->serviceUid(caller).value();
    const QString who = QStringLiteral("%1 (uid %2)").arg(caller).arg(uid);
    qCInfo(helperLog).noquote() << "request from" << who << "to wake at" << wakeTime;
    // Checked before polkit, so a time that would be refused anyway never brings up an
    // authentication prompt.
    if (const QString refused = WakeTimeRule::refusal(wakeTime, QDateTime::currentSecsSinceEpoch());
        !refused.isEmpty()) {
        refuse(kInvalidTime, refused, who);
        return;
    }
    if (const QString refused = m_polkit.refusal(caller, QLatin1String(kActionId));
        !refused.isEmpty()) {
        refuse(kNotAuthorized, refused, who);
        return;
    }
    if (const QString failed = m_alarm.set(wakeTime); !failed.isEmpty()) {
        refuse(kFailed, failed, who);
        return;
    }
    qCInfo(helperLog).noquote() << (wakeTime == 0 ? QStringLiteral("cleared")
                                                  : QStringLiteral("set"))
                                << m_alarm.filePath() << "for" << who;
}

void WakeHelperService::refuse(const QString& errorName, const QString& reason,
                               const QString& caller) {
    qCWarning(helperLog).noquote() << "refused" << caller << ":" << reason;
    // Takes the place of the empty reply Qt sends when the slot returns.
    sendErrorReply(errorName, reason);
}
