#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

// The real xdg-desktop-portal front end on a private session bus, with a
// python-dbusmock back end for global shortcuts (shortcut_backend.py) chosen
// for a made-up desktop. Nothing reaches the machine's own bus or desktop.
class ShortcutPortal {
public:
    // `parameters`: the back end's JSON parameters, e.g. {"refused": ["id"]}.
    explicit ShortcutPortal(const QString& parameters = QStringLiteral("{}"));
    ~ShortcutPortal();
    ShortcutPortal(const ShortcutPortal&) = delete;
    ShortcutPortal& operator=(const ShortcutPortal&) = delete;

    // True once the front end serves org.freedesktop.portal.GlobalShortcuts.
    bool isReady() const { return m_ready; }
    const QString& problem() const { return m_problem; }
    const QDBusConnection& bus() const { return *m_bus; }

    // The session the back end was asked to open, once it was.
    QString session() const;
    // The back end's calls of `method`, each as its arguments.
    QList<QVariantList> callsOf(const QString& method) const;
    // The back end emits a signal of its GlobalShortcuts interface.
    bool emitBackendSignal(const QString& name, const QString& signature,
                           const QVariantList& arguments) const;

    // What the front end logged (-v) since the last call.
    QString frontEndLog();

private:
    // Waits until `name` is on the bus, giving up when `owner`, the process
    // that should claim it, ends first.
    bool waitForName(const QString& name, QProcess& owner, int timeoutMs) const;

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QProcess m_backend;
    QProcess m_frontEnd;
    std::unique_ptr<QDBusConnection> m_bus;
    bool m_ready = false;
    QString m_problem;
};
