/*
 * Makes one blocking D-Bus call to polkit's CheckAuthorization for a caller's bus name and turns
 * the reply into an empty string or a reason. The constructor registers the string map type
 * beforehand, because both the request and the reply carry such a map.
 */
#include "alarmdesk/wakehelper/PolkitCheck.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QMap>
#include <QVariantMap>

namespace {

// CheckAuthorization's subject: ("system-bus-name", {"name": <bus name>}).
QDBusArgument busNameSubject(const QString& busName) {
    QDBusArgument subject;
    subject.beginStructure();
    // Streamed as (sa{sv}), the subject type the call expects; the QVariantMap supplies the a{sv}
    // part.
    subject << QStringLiteral("system-bus-name")
            << QVariantMap{{QStringLiteral("name"), QVariant::fromValue(busName)}};
    subject.endStructure();
    return subject;
}

// Polkit's flag that lets it ask the user to authenticate.
constexpr quint32 kAllowUserInteraction = 1;

}  // namespace

PolkitCheck::PolkitCheck(const QDBusConnection& bus) : m_bus(bus) {
    // The details of the check and of its answer: a{ss}.
    qDBusRegisterMetaType<QMap<QString, QString>>();
}

QString PolkitCheck::refusal(const QString& busName, const QString& actionId) const {
    QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.PolicyKit1"),
                                       QStringLiteral("/org/freedesktop/PolicyKit1/Authority"),
                                       QStringLiteral("org.freedesktop.PolicyKit1.Authority"),
                                       QStringLiteral("CheckAuthorization"));
    call << QVariant::fromValue(busNameSubject(busName)) << actionId
         << QVariant::fromValue(QMap<QString, QString>{}) << kAllowUserInteraction << QString();
    // Blocks the calling thread for up to 300000 ms, five minutes, as a prompt may be waiting for
    // the user.
    const QDBusMessage reply = m_bus.call(call, QDBus::Block, kAnswerTimeoutMs);
    // A timeout or a D-Bus error ends as a refusal too, so silence from polkit never grants the
    // action.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return QStringLiteral("polkit did not answer: ") + reply.errorMessage();
    }
    // (is_authorized, is_challenge, details)
    const auto result = reply.arguments().constFirst().value<QDBusArgument>();
    // Starts false, so that only a value read from the reply can authorise.
    bool authorized = false;
    bool challenge = false;
    QMap<QString, QString> details;
    result.beginStructure();
    result >> authorized >> challenge >> details;
    result.endStructure();
    return authorized ? QString() : QStringLiteral("not authorised for ") + actionId;
}
