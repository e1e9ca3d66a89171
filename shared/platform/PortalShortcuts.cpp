/*
 * Talks to the portal in two steps, each a call whose real result comes later as a Response
 * signal: start() creates a session, and onCreateSessionResponse() then binds the shortcuts in it.
 * request() does the common work of subscribing and calling. Whatever the desktop reports as bound
 * goes through takeBindings() into m_bound, which decides the activations passed on. m_session
 * ties incoming signals to this object and is closed by the destructor.
 */
#include "shared/platform/PortalShortcuts.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRandomGenerator>

namespace velmora::platform {

namespace {

// One shortcut as the portal carries it: (s a{sv}).
struct PortalShortcut {
    QString id;
    QVariantMap properties;
};

// Writes the fields in the order of the (s a{sv}) signature; the reading operator below must keep
// the same order, or messages no longer match the portal's.
QDBusArgument& operator<<(QDBusArgument& argument, const PortalShortcut& shortcut) {
    argument.beginStructure();
    argument << shortcut.id << shortcut.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, PortalShortcut& shortcut) {
    argument.beginStructure();
    argument >> shortcut.id >> shortcut.properties;
    argument.endStructure();
    return argument;
}

using PortalShortcutList = QList<PortalShortcut>;

const QString kRequestInterface = QStringLiteral("org.freedesktop.portal.Request");

QString newToken() {
    // Letters and digits only, because the token becomes an element of a D-Bus object path, where
    // characters such as '-' are not allowed.
    return QStringLiteral("velmora%1").arg(QRandomGenerator::global()->generate());
}

}  // namespace

}  // namespace velmora::platform

// The macro specialises a Qt template and has to stand at global scope, so the namespace is closed
// around it. It comes before the first use of these types as metatypes.
Q_DECLARE_METATYPE(velmora::platform::PortalShortcut)
Q_DECLARE_METATYPE(velmora::platform::PortalShortcutList)

namespace velmora::platform {

const QString& PortalShortcuts::service() {
    static const QString name = QStringLiteral("org.freedesktop.portal.Desktop");
    return name;
}

const QString& PortalShortcuts::objectPath() {
    static const QString path = QStringLiteral("/org/freedesktop/portal/desktop");
    return path;
}

const QString& PortalShortcuts::interfaceName() {
    static const QString name = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
    return name;
}

PortalShortcuts::PortalShortcuts(QList<Shortcut> shortcuts, QDBusConnection bus, QObject* parent)
    : QObject(parent), m_shortcuts(std::move(shortcuts)), m_bus(std::move(bus)) {
    // Registered before any call is made: without this QtDBus cannot marshal the shortcut list
    // that BindShortcuts carries.
    qDBusRegisterMetaType<PortalShortcut>();
    qDBusRegisterMetaType<PortalShortcutList>();
    // Subscribed before a session exists. The match is on the portal's object and not on a
    // session, so the handlers compare the session path themselves.
    m_bus.connect(service(), objectPath(), interfaceName(), QStringLiteral("Activated"), this,
                  SLOT(onActivated(QDBusMessage)));
    m_bus.connect(service(), objectPath(), interfaceName(), QStringLiteral("ShortcutsChanged"),
                  this, SLOT(onShortcutsChanged(QDBusMessage)));
}

PortalShortcuts::~PortalShortcuts() {
    if (!m_session.isEmpty()) {
        // Ends the session: the desktop drops our shortcuts with it.
        m_bus.asyncCall(QDBusMessage::createMethodCall(
            service(), m_session, QStringLiteral("org.freedesktop.portal.Session"),
            QStringLiteral("Close")));
    }
}

void PortalShortcuts::start() {
    // This token names the session; request() adds a separate one that names the request.
    request(QStringLiteral("CreateSession"), {},
            {{QStringLiteral("session_handle_token"), newToken()}},
            SLOT(onCreateSessionResponse(uint, QVariantMap)));
}

void PortalShortcuts::request(const QString& method, QVariantList arguments, QVariantMap options,
                              const char* slot) {
    // The Response may come as soon as the call is answered: listen on the
    // request's path before calling. The path is the portal's rule:
    // .../request/<our unique name without ':' and with '_' for '.'>/<token>.
    const QString token = newToken();
    // A unique name of ":1.42" becomes "1_42", so with the token velmora7 the path ends in
    // /request/1_42/velmora7.
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    if (!m_requestPath.isEmpty()) {
        m_bus.disconnect(service(), m_requestPath, kRequestInterface, QStringLiteral("Response"),
                         this, nullptr);
    }
    // There is room for one request path, so requests have to follow one another: BindShortcuts is
    // sent only from the response to CreateSession.
    m_requestPath = objectPath() + QStringLiteral("/request/") + sender + u'/' + token;
    m_bus.connect(service(), m_requestPath, kRequestInterface, QStringLiteral("Response"), this,
                  slot);

    // Passing the same token makes the portal use the path subscribed to above.
    options.insert(QStringLiteral("handle_token"), token);
    QDBusMessage call =
        QDBusMessage::createMethodCall(service(), objectPath(), interfaceName(), method);
    arguments.append(options);
    call.setArguments(arguments);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, method](auto* answered) {
        answered->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *answered;
        // This reply only tells whether the call was accepted. The user's or desktop's decision
        // arrives at the slot, so success needs no action here.
        if (reply.isError()) {
            emit failed(method + QStringLiteral(": ") + reply.error().message());
        }
    });
}

void PortalShortcuts::onCreateSessionResponse(uint response, const QVariantMap& results) {
    m_session = results.value(QStringLiteral("session_handle")).toString();
    if (response != 0 || m_session.isEmpty()) {
        // Cleared so that the destructor does not try to close a session that was not opened.
        m_session.clear();
        emit failed(QStringLiteral("CreateSession answered %1").arg(response));
        return;
    }
    PortalShortcutList shortcuts;
    for (const Shortcut& shortcut : std::as_const(m_shortcuts)) {
        QVariantMap properties{{QStringLiteral("description"), shortcut.description}};
        // Without a preferred key the property is left out instead of being sent empty.
        if (!shortcut.preferredTrigger.isEmpty()) {
            properties.insert(QStringLiteral("preferred_trigger"), shortcut.preferredTrigger);
        }
        shortcuts.append({shortcut.id, properties});
    }
    // The order of the arguments is fixed by the portal's method, and request() appends the
    // options as the last one.
    request(QStringLiteral("BindShortcuts"),
            {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts),
             QString()},
            {}, SLOT(onBindResponse(uint, QVariantMap)));
}

void PortalShortcuts::onBindResponse(uint response, const QVariantMap& results) {
    if (response != 0) {
        // Refused as a whole: none of the shortcuts is ours.
        m_bound.clear();
        emit bindingsChanged();
        emit failed(QStringLiteral("BindShortcuts answered %1").arg(response));
        return;
    }
    takeBindings(results.value(QStringLiteral("shortcuts")));
}

void PortalShortcuts::takeBindings(const QVariant& shortcuts) {
    PortalShortcutList bound;
    // QtDBus leaves a nested structure inside a variant as an undecoded QDBusArgument. When the
    // result is absent, bound stays empty and every shortcut counts as unbound.
    if (shortcuts.canConvert<QDBusArgument>()) {
        shortcuts.value<QDBusArgument>() >> bound;
    }
    // The list replaces the whole set, so an id missing from it is no longer bound.
    m_bound.clear();
    for (const PortalShortcut& shortcut : std::as_const(bound)) {
        const bool ours = std::any_of(m_shortcuts.cbegin(), m_shortcuts.cend(),
                                      [&](const Shortcut& s) { return s.id == shortcut.id; });
        if (ours) {
            // The description may be missing and is then stored as an empty string. The presence
            // of the id marks it as bound, which is why isBound() uses contains().
            m_bound.insert(
                shortcut.id,
                shortcut.properties.value(QStringLiteral("trigger_description")).toString());
        }
    }
    emit bindingsChanged();
}

void PortalShortcuts::onActivated(const QDBusMessage& message) {
    // (o session, s id, t timestamp, a{sv} options)
    const QVariantList arguments = message.arguments();
    // The size is tested first, as both elements are read. Signals for another session are
    // ignored.
    if (arguments.size() < 2 || arguments[0].value<QDBusObjectPath>().path() != m_session) {
        return;
    }
    const QString id = arguments[1].toString();
    // An id the desktop did not report as bound is dropped, even when the session matches.
    if (m_bound.contains(id)) {
        emit activated(id);
    }
}

void PortalShortcuts::onShortcutsChanged(const QDBusMessage& message) {
    // The user rebound or removed shortcuts in the desktop's settings.
    const QVariantList arguments = message.arguments();
    // The second argument has the same form as the list in the bind response, so takeBindings()
    // serves both.
    if (arguments.size() == 2 && arguments[0].value<QDBusObjectPath>().path() == m_session) {
        takeBindings(arguments[1]);
    }
}

}  // namespace velmora::platform
