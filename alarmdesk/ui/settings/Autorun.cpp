#include "alarmdesk/ui/settings/Autorun.h"

#include <QCoreApplication>

#include "shared/platform/AutostartEntry.h"

namespace autorun {

bool IsAutorunOn(const QString& name) {
    return velmora::platform::AutostartEntry(name).exists();
}

velmora::platform::WriteResult SetAutorun(const QString& name, bool on) {
    const velmora::platform::AutostartEntry entry(name);
    if (!on) {
        return entry.moveToTrash();
    }
    return entry.create(QCoreApplication::applicationFilePath(), {QStringLiteral("-hide")},
                        QStringLiteral("Velmora网络--闹钟软件客户端"));
}

}  // namespace autorun
