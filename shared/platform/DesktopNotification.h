#pragma once

#include <QDBusConnection>
#include <QImage>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

namespace velmora::platform {

// One desktop notification through org.freedesktop.Notifications on the
// session bus: posted, told when the user picks one of its actions, and
// withdrawn. Every call is asynchronous, so a missing or slow notification
// server never holds up the caller; without one nothing is shown and nothing
// is reported.
class DesktopNotification final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DesktopNotification)

public:
    struct Content {
        QString appName;
        QString summary;
        QString body;  // plain text: escaped for servers that read markup
        QString iconName;
        QImage image;  // shown by servers that take image data; may be null
        QString desktopEntry;
        QVector<QPair<QString, QString>> actions;  // key, label
        // Critical urgency, no expiry, kept after an action: it stays on
        // screen until the user acts, where the server allows.
        bool untilActedOn = true;
    };

    explicit DesktopNotification(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);
    // Withdraws the notification, also one whose posting is still under way.
    ~DesktopNotification() override;

    // Posts (or replaces) the notification.
    void post(const Content& content);
    // Takes it off the screen; a posting still under way is withdrawn as soon
    // as the server has answered it.
    void withdraw();

    // The server's ID of the notification on screen, 0 when there is none.
    quint32 serverId() const { return m_id; }

signals:
    // The user picked the action `key`.
    void actionInvoked(const QString& key);
    // The server showed the notification under `id`.
    void posted(quint32 id);

private slots:
    void onActionInvoked(uint id, const QString& key);
    void onClosed(uint id, uint reason);

private:
    void sendNotify(const Content& content, bool markup);
    void sendClose(quint32 id) const;

    QDBusConnection m_bus;
    quint32 m_id = 0;
    bool m_withdrawn = false;
    quint64 m_generation = 0;  // the latest post; older answers are stale
};

}  // namespace velmora::platform
