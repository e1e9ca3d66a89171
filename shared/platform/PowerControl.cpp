#include "shared/platform/PowerControl.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QObject>

namespace velmora::platform {

namespace {
QDBusMessage managerCall(const QString& method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.login1"),
                                          QStringLiteral("/org/freedesktop/login1"),
                                          QStringLiteral("org.freedesktop.login1.Manager"), method);
}
}  // namespace

PowerControl::PowerControl(const QDBusConnection& bus) : m_bus(bus) {}

void PowerControl::ShutdownNow(int kind, QObject* context, Refused refused) const {
    QDBusMessage call;
    switch (kind) {
        case PowerOff:
            // interactive: logind may ask the user to authorise, as the
            // desktop's own power menu does.
            call = managerCall(QStringLiteral("PowerOff")) << true;
            break;
        case Reboot:
            call = managerCall(QStringLiteral("Reboot")) << true;
            break;
        case LogOff:
            // "auto": the caller's own session, or the user's graphical session
            // when the program runs outside one (started by the user's service
            // manager).
            call = managerCall(QStringLiteral("TerminateSession")) << QStringLiteral("auto");
            break;
        default:
            return;
    }
    const bool reportRefusal = context && refused;
    if (!m_bus.isConnected()) {
        if (reportRefusal) {
            refused(QStringLiteral("无法连接系统总线"));
        }
        return;
    }
    if (!reportRefusal) {
        m_bus.send(call);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kAnswerTimeoutMs), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [refused = std::move(refused)](QDBusPendingCallWatcher* answer) {
                         answer->deleteLater();
                         if (answer->isError()) {
                             refused(answer->error().message());
                         }
                     });
}

}  // namespace velmora::platform
