/*
 * Chooses once between two ways of receiving global keys and passes their events on as
 * activated(). The constructor asks the bus for the portal's version: an answer leads to
 * usePortal(), an error or a missing bus to useX11Grabs(). Until the answer arrives through the
 * event loop the backend is undecided and no key counts as registered. Both paths end in
 * registrationChanged(), after which isRegistered() asks the backend in use.
 */
#include "shared/platform/GlobalShortcuts.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include "shared/platform/GlobalHotKey.h"
#include "shared/platform/PortalShortcuts.h"

namespace velmora::platform {

GlobalShortcuts::GlobalShortcuts(QList<Key> keys, QObject* parent, QDBusConnection bus)
    : QObject(parent), m_keys(std::move(keys)), m_bus(std::move(bus)) {
    // Without a bus the choice is made inside the constructor, so this registrationChanged() comes
    // before a caller can connect; backend() already tells the result.
    if (!m_bus.isConnected()) {
        useX11Grabs();
        return;
    }
    // The portal's interface has a version property only where the portal
    // serves it: asking costs one round trip, not a wait at start-up.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        PortalShortcuts::service(), PortalShortcuts::objectPath(),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    ask << PortalShortcuts::interfaceName() << QStringLiteral("version");
    // The watcher is our child: if we are destroyed before the answer, it goes too and the lambda
    // does not run.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](auto* answered) {
        answered->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answered;
        if (reply.isError()) {
            useX11Grabs();
        } else {
            usePortal();
        }
    });
}

GlobalShortcuts::~GlobalShortcuts() = default;

bool GlobalShortcuts::isRegistered(const QString& id) const {
    if (m_backend == Backend::Portal) {
        return m_portal->isBound(id);
    }
    // m_grabs is filled in the order of m_keys, so one index serves both. It is empty while the
    // backend is undecided, which gives false.
    for (size_t i = 0; i < m_grabs.size(); ++i) {
        if (m_keys[int(i)].id == id) {
            return m_grabs[i]->isRegistered();
        }
    }
    return false;
}

QString GlobalShortcuts::portalTrigger(Qt::KeyboardModifiers modifiers, Qt::Key key) {
    QStringList parts;
    if (modifiers.testFlag(Qt::ControlModifier)) {
        parts << QStringLiteral("CTRL");
    }
    if (modifiers.testFlag(Qt::AltModifier)) {
        parts << QStringLiteral("ALT");
    }
    if (modifiers.testFlag(Qt::ShiftModifier)) {
        parts << QStringLiteral("SHIFT");
    }
    if (modifiers.testFlag(Qt::MetaModifier)) {
        parts << QStringLiteral("LOGO");
    }
    // Letters are written in lower case: Alt with Key_Q, 16 after Key_A, gives "ALT+q". A key
    // outside the three ranges adds no part.
    if (key >= Qt::Key_A && key <= Qt::Key_Z) {
        parts << QString(QChar(u'a' + (key - Qt::Key_A)));
    } else if (key >= Qt::Key_0 && key <= Qt::Key_9) {
        parts << QString(QChar(u'0' + (key - Qt::Key_0)));
    } else if (key >= Qt::Key_F1 && key <= Qt::Key_F12) {
        parts << QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    }
    return parts.join(u'+');
}

void GlobalShortcuts::usePortal() {
    QList<PortalShortcuts::Shortcut> shortcuts;
    for (const Key& key : std::as_const(m_keys)) {
        shortcuts.append({key.id, key.description, portalTrigger(key.modifiers, key.key)});
    }
    m_portal = std::make_unique<PortalShortcuts>(shortcuts, m_bus);
    m_backend = Backend::Portal;
    connect(m_portal.get(), &PortalShortcuts::activated, this, &GlobalShortcuts::activated);
    connect(m_portal.get(), &PortalShortcuts::bindingsChanged, this,
            &GlobalShortcuts::registrationChanged);
    connect(m_portal.get(), &PortalShortcuts::failed, this, [](const QString& reason) {
        qWarning("global shortcuts: the desktop's portal refused them (%s)", qPrintable(reason));
    });
    // Started after the connections, so no answer is missed. Nothing is bound yet at the emit
    // below; the desktop's answer brings another registrationChanged().
    m_portal->start();
    emit registrationChanged();
}

void GlobalShortcuts::useX11Grabs() {
    m_backend = Backend::X11Grab;
    for (const Key& key : std::as_const(m_keys)) {
        auto grab = std::make_unique<GlobalHotKey>(key.modifiers, key.key);
        connect(grab.get(), &GlobalHotKey::activated, this,
                [this, id = key.id] { emit activated(id); });
        m_grabs.push_back(std::move(grab));
    }
    emit registrationChanged();
}

}  // namespace velmora::platform
