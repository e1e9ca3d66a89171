#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

namespace velmora::platform {

class GlobalHotKey;
class PortalShortcuts;

// A program's global hot keys, each known by an id. Where the session bus
// offers the desktop's GlobalShortcuts portal they are bound through it (they
// then work under Wayland too, and the desktop may rebind them); elsewhere
// each is an X11 key grab (GlobalHotKey). The choice is made once, from the
// bus, shortly after construction. A key the desktop refuses, or another
// program holds, is simply not registered.
class GlobalShortcuts final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(GlobalShortcuts)

public:
    struct Key {
        QString id;
        QString description;  // what the desktop's settings list
        Qt::KeyboardModifiers modifiers;
        Qt::Key key;  // a letter, a digit or F1..F12
    };
    enum class Backend { Undecided, Portal, X11Grab };

    explicit GlobalShortcuts(QList<Key> keys, QObject* parent = nullptr,
                             QDBusConnection bus = QDBusConnection::sessionBus());
    ~GlobalShortcuts() override;

    Backend backend() const { return m_backend; }
    bool isRegistered(const QString& id) const;

    // The portal's notation of a key, e.g. "ALT+q".
    static QString portalTrigger(Qt::KeyboardModifiers modifiers, Qt::Key key);

signals:
    void activated(const QString& id);
    // The backend is chosen, or the set of registered keys changed.
    void registrationChanged();

private:
    void usePortal();
    void useX11Grabs();

    QList<Key> m_keys;
    QDBusConnection m_bus;
    Backend m_backend = Backend::Undecided;
    std::unique_ptr<PortalShortcuts> m_portal;
    std::vector<std::unique_ptr<GlobalHotKey>> m_grabs;  // by key
};

}  // namespace velmora::platform
