#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

class QDBusMessage;

namespace velmora::platform {

// The desktop's global shortcuts through the GlobalShortcuts portal
// (org.freedesktop.portal.GlobalShortcuts, xdg-desktop-portal 1.16 and
// later): they work under Wayland too, where an X11 key grab sees keys only
// while one of our own windows has the focus. The desktop lists each shortcut
// with its description in its settings, and the user may rebind it there.
//
// start() opens a session and binds every shortcut; the desktop answers
// later with those it bound (bindingsChanged()). A shortcut it left out is
// not ours, as a key another program holds.
class PortalShortcuts final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PortalShortcuts)

public:
    struct Shortcut {
        QString id;
        QString description;       // shown in the desktop's settings
        QString preferredTrigger;  // e.g. "ALT+q" (the XDG shortcuts notation)
    };

    PortalShortcuts(QList<Shortcut> shortcuts, QDBusConnection bus, QObject* parent = nullptr);
    ~PortalShortcuts() override;

    static const QString& service();
    static const QString& objectPath();
    static const QString& interfaceName();

    void start();
    bool isBound(const QString& id) const { return m_bound.contains(id); }
    // How the desktop describes the key it bound, e.g. "Alt+Q"; may be empty.
    QString triggerOf(const QString& id) const { return m_bound.value(id); }
    // The session's object path once it is open; empty before.
    const QString& sessionHandle() const { return m_session; }

signals:
    void activated(const QString& id);
    // The set of bound shortcuts is known or changed.
    void bindingsChanged();
    // The portal refused the session or the binding.
    void failed(const QString& reason);

private slots:
    void onCreateSessionResponse(uint response, const QVariantMap& results);
    void onBindResponse(uint response, const QVariantMap& results);
    void onActivated(const QDBusMessage& message);
    void onShortcutsChanged(const QDBusMessage& message);

private:
    // Calls `method` with a fresh request token in `options` and has the
    // request's Response delivered to `slot`.
    void request(const QString& method, QVariantList arguments, QVariantMap options,
                 const char* slot);
    void takeBindings(const QVariant& shortcuts);

    QList<Shortcut> m_shortcuts;
    QDBusConnection m_bus;
    QString m_session;
    QString m_requestPath;
    QHash<QString, QString> m_bound;  // id -> trigger description
};

}  // namespace velmora::platform
