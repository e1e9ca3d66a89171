/*
 * Runs the mock notification daemon on a private session bus and turns recorded Notify calls into
 * plain Qt values. noticeOf() passes each argument through plain() before converting it, and
 * invokeAction() goes the other way, having the mock emit the signal that a click would cause.
 */
#include "NotificationDaemonMock.h"

#include <QDBusArgument>

NotificationDaemonMock::NotificationDaemonMock()
    : SystemBusMock({QStringLiteral("notification_daemon"),
                     QStringLiteral("org.freedesktop.Notifications"),
                     QStringLiteral("/org/freedesktop/Notifications"), true}) {}

bool NotificationDaemonMock::invokeAction(quint32 id, const QString& action) const {
    // The signature "us" asks for an unsigned 32-bit number and a string, so the id travels as a
    // uint.
    return emitSignal(QStringLiteral("org.freedesktop.Notifications"),
                      QStringLiteral("ActionInvoked"), QStringLiteral("us"),
                      {QVariant::fromValue(uint(id)), action});
}

namespace {
// Works inwards: a variant is opened and its content unwrapped again, and each map value gets the
// same treatment, so nested hints come out plain.
QVariant plain(const QVariant& value) {
    if (value.canConvert<QDBusArgument>()) {
        const auto argument = value.value<QDBusArgument>();
        if (argument.currentType() == QDBusArgument::MapType) {
            QVariantMap map;
            argument >> map;
            for (auto it = map.begin(); it != map.end(); ++it) {
                *it = plain(*it);
            }
            return map;
        }
        if (argument.currentType() == QDBusArgument::ArrayType) {
            QStringList list;
            argument >> list;
            return list;
        }
        return QStringLiteral("(structure)");
    }
    if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        return plain(value.value<QDBusVariant>().variant());
    }
    return value;
}
}  // namespace

NotificationDaemonMock::Notice NotificationDaemonMock::noticeOf(const Call& call) {
    Notice n;
    const QVariantList& a = call.arguments;
    // With fewer than eight arguments the defaults stay, such as a timeout of -1.
    if (a.size() < 8) {
        return n;
    }
    n.appName = plain(a[0]).toString();
    n.replacesId = plain(a[1]).toUInt();
    n.icon = plain(a[2]).toString();
    n.summary = plain(a[3]).toString();
    n.body = plain(a[4]).toString();
    n.actions = plain(a[5]).toStringList();
    n.hints = plain(a[6]).toMap();
    n.timeout = plain(a[7]).toInt();
    return n;
}
