#pragma once

#include "SystemBusMock.h"

// python-dbusmock's notification daemon on a private session bus; see
// SystemBusMock.
class NotificationDaemonMock final : public SystemBusMock {
public:
    NotificationDaemonMock();

    // The user picks `action` of notification `id` / dismisses it on screen.
    bool invokeAction(quint32 id, const QString& action) const;

    // One Notify call, taken apart.
    struct Notice {
        QString appName;
        quint32 replacesId = 0;
        QString icon;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = -1;
    };
    static Notice noticeOf(const Call& call);
};
