/*
 * Sends one D-Bus method call to the wake helper and turns whatever comes back into an Outcome,
 * which explanation() puts into words for the user. setWakeTime() does not wait: its reply arrives
 * through the event loop. isInstalled() does wait, for up to two answers from the bus. Both check
 * the connection first, so without a bus the helper counts as not installed.
 */
#include "shared/platform/WakeHelperClient.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>

namespace velmora::platform {

namespace {
const QString kService = QStringLiteral("org.velmora.WakeHelper");

// Error types known to Qt are sorted first. The helper's own error and the bus's Spawn errors have
// no type in QDBusError, so they pass through the default branch and are told apart by name.
WakeHelperClient::Outcome outcomeOf(const QDBusError& error) {
    switch (error.type()) {
        case QDBusError::ServiceUnknown:
        case QDBusError::NoServer:
        case QDBusError::Disconnected:
            return WakeHelperClient::Outcome::NotInstalled;
        case QDBusError::AccessDenied:
            return WakeHelperClient::Outcome::NotAuthorised;
        default:
            break;
    }
    if (error.name() == u"org.velmora.WakeHelper.Error.NotAuthorized") {
        return WakeHelperClient::Outcome::NotAuthorised;
    }
    // A helper that is configured but fails to start.
    if (error.name().startsWith(u"org.freedesktop.DBus.Error.Spawn")) {
        return WakeHelperClient::Outcome::NotInstalled;
    }
    // Everything else ends here, including a call that got no answer within kAnswerTimeoutMs.
    return WakeHelperClient::Outcome::Refused;
}
}  // namespace

WakeHelperClient::WakeHelperClient(const QDBusConnection& bus) : m_bus(bus) {}

void WakeHelperClient::setWakeTime(qint64 wakeTime, QObject* context, Answered answered) const {
    if (!m_bus.isConnected()) {
        // Runs the callback before setWakeTime() returns, so a caller must have its state ready
        // before the call.
        answered({Outcome::NotInstalled, QStringLiteral("no system bus")});
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/velmora/WakeHelper"),
                                       kService, QStringLiteral("SetWakeTime"));
    call << qlonglong(wakeTime);
    // The watcher is a child of `context`, and `context` is also the receiver below: destroying it
    // while the call is pending removes both, and the callback never runs.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kAnswerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [answered = std::move(answered)](QDBusPendingCallWatcher* reply) {
                         // Deletion is only scheduled, because the watcher is still emitting its
                         // signal and its error is read below.
                         reply->deleteLater();
                         if (reply->isError()) {
                             answered({outcomeOf(reply->error()), reply->error().message()});
                         } else {
                             answered({Outcome::Done, {}});
                         }
                     });
}

bool WakeHelperClient::isInstalled() const {
    if (!m_bus.isConnected()) {
        return false;
    }
    QDBusConnectionInterface* bus = m_bus.interface();
    if (bus->isServiceRegistered(kService).value()) {
        return true;
    }
    // A helper that is not running may still be one the bus starts on demand, so the activatable
    // names count too.
    const QDBusMessage reply = m_bus.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListActivatableNames")));
    // An error reply counts as not installed. value(0) gives an invalid QVariant for a reply
    // without arguments, which becomes an empty list.
    return reply.type() == QDBusMessage::ReplyMessage &&
           reply.arguments().value(0).toStringList().contains(kService);
}

QString WakeHelperClient::explanation(Outcome outcome) {
    switch (outcome) {
        case Outcome::Done:
            return {};
        case Outcome::NotInstalled:
            return QCoreApplication::translate("WakeHelperClient",
                                               "无法唤醒电脑：没有安装唤醒服务");
        case Outcome::NotAuthorised:
            return QCoreApplication::translate("WakeHelperClient", "无法唤醒电脑：没有权限");
        case Outcome::Refused:
            return QCoreApplication::translate("WakeHelperClient",
                                               "无法唤醒电脑：唤醒服务没能设置时间");
    }
    return {};
}

}  // namespace velmora::platform
