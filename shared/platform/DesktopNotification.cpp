/*
 * Shows one notification in two asynchronous steps: post() asks the server whether it reads
 * markup, and that answer leads to sendNotify(), whose own answer brings the server's ID. The
 * answers share m_id, m_withdrawn and m_generation with withdraw(). An answer is used only while
 * its generation is the latest and nothing has been withdrawn; a late ID is closed instead of
 * kept. Signals from the server count only when they carry the current m_id.
 */
#include "shared/platform/DesktopNotification.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QPointer>

namespace velmora::platform {

namespace {

const QString kNotificationsService = QStringLiteral("org.freedesktop.Notifications");
const QString kNotificationsPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kNotificationsInterface = QStringLiteral("org.freedesktop.Notifications");
// The notification protocol wants the urgency as a byte, which QtDBus makes from a uchar; an int
// would go out as another type.
constexpr uchar kUrgencyCritical = 2;

QDBusMessage serverCall(const QString& method) {
    return QDBusMessage::createMethodCall(kNotificationsService, kNotificationsPath,
                                          kNotificationsInterface, method);
}

// The "image-data" hint: width, height, row stride, alpha, bits per sample,
// channels, bytes (RGBA).
struct ImageData {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ImageData& data) {
    // This format has a fixed byte order in memory and matches the 8 bits and 4 channels sent
    // below.
    const QImage rgba = data.image.convertToFormat(QImage::Format_RGBA8888);
    argument.beginStructure();
    argument << rgba.width() << rgba.height() << int(rgba.bytesPerLine()) << true << 8 << 4
             << QByteArray(reinterpret_cast<const char*>(rgba.constBits()),
                           int(rgba.sizeInBytes()));
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ImageData&) {
    return argument;  // only ever sent
}

}  // namespace

}  // namespace velmora::platform

// The macro must stand at global scope and before the first QVariant::fromValue() of the type, so
// the namespace is closed around it.
Q_DECLARE_METATYPE(velmora::platform::ImageData)

namespace velmora::platform {

DesktopNotification::DesktopNotification(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    if (m_bus.isConnected()) {
        m_bus.connect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                      QStringLiteral("ActionInvoked"), this, SLOT(onActionInvoked(uint, QString)));
        m_bus.connect(kNotificationsService, kNotificationsPath, kNotificationsInterface,
                      QStringLiteral("NotificationClosed"), this, SLOT(onClosed(uint, uint)));
    }
}

DesktopNotification::~DesktopNotification() {
    withdraw();
}

void DesktopNotification::post(const Content& content) {
    if (!m_bus.isConnected()) {
        return;
    }
    m_withdrawn = false;
    const quint64 generation = ++m_generation;
    // Whether the body is read as markup decides how it is escaped.
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(serverCall(QStringLiteral("GetCapabilities"))), this);
    // The content is captured by value because the answer arrives after post() has returned; with
    // this object as parent and context, its destruction drops the answer.
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, content, generation](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<QStringList> reply = *answer;
                // Posting again clears m_withdrawn, so the flag alone would let an older answer
                // through: after posts 1 and 2, answer 1 meets m_generation 2 and is dropped.
                if (generation != m_generation || m_withdrawn) {
                    return;
                }
                if (reply.isError()) {
                    return;  // no notification server: the window is enough
                }
                sendNotify(content, reply.value().contains(QStringLiteral("body-markup")));
            });
}

void DesktopNotification::sendNotify(const Content& content, bool markup) {
    QVariantMap hints;
    if (content.untilActedOn) {
        hints.insert(QStringLiteral("urgency"), QVariant::fromValue(kUrgencyCritical));
        hints.insert(QStringLiteral("resident"), true);
    }
    if (!content.desktopEntry.isEmpty()) {
        hints.insert(QStringLiteral("desktop-entry"), content.desktopEntry);
    }
    if (!content.image.isNull()) {
        // The static makes the registration run once, at the first image; without it QtDBus could
        // not marshal the struct among the hints.
        static const QMetaType registered = qDBusRegisterMetaType<ImageData>();
        Q_UNUSED(registered);
        hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{content.image}));
    }
    QStringList actions;
    for (const auto& [key, label] : content.actions) {
        // The protocol takes one flat list of alternating keys and labels, so two actions give
        // four strings.
        actions << key << label;
    }
    QString body = content.body;
    // An ampersand is sent as its five-character entity; a server that does not read markup would
    // show that entity literally.
    if (markup) {
        body = body.toHtmlEscaped();
    }
    QDBusMessage call = serverCall(QStringLiteral("Notify"));
    // The second argument names the notification to replace, 0 for a new one; the last is the
    // expiry, 0 for never and -1 for the server's own choice.
    call << content.appName << uint(m_id) << content.iconName << content.summary << body << actions
         << hints << int(content.untilActedOn ? 0 : -1);

    const quint64 generation = m_generation;
    QPointer<DesktopNotification> self(this);
    const QDBusConnection bus = m_bus;
    // Not parented: a notification destroyed before the answer still has
    // what the server shows withdrawn.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call));
    connect(watcher, &QDBusPendingCallWatcher::finished,
            [self, bus, generation](QDBusPendingCallWatcher* answer) {
                answer->deleteLater();
                const QDBusPendingReply<uint> reply = *answer;
                if (reply.isError()) {
                    return;
                }
                const quint32 id = reply.value();
                // The server has already accepted this one, so it must be closed by its ID or it
                // could stay on screen. The copied bus is used because self may be null.
                if (!self || self->m_withdrawn || generation != self->m_generation) {
                    QDBusMessage close = serverCall(QStringLiteral("CloseNotification"));
                    close << uint(id);
                    QDBusConnection(bus).send(close);
                    return;
                }
                self->m_id = id;
                emit self->posted(id);
            });
}

void DesktopNotification::withdraw() {
    m_withdrawn = true;
    if (m_id != 0) {
        sendClose(m_id);
        m_id = 0;
    }
}

void DesktopNotification::sendClose(quint32 id) const {
    QDBusMessage close = serverCall(QStringLiteral("CloseNotification"));
    close << uint(id);
    m_bus.send(close);
}

void DesktopNotification::onActionInvoked(uint id, const QString& key) {
    if (id != 0 && id == m_id) {
        emit actionInvoked(key);
    }
}

void DesktopNotification::onClosed(uint id, uint /*reason*/) {
    if (id != 0 && id == m_id) {
        m_id = 0;  // dismissed on screen: nothing left to withdraw
    }
}

}  // namespace velmora::platform
