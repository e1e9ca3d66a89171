/*
 * Turns starting with the desktop on and off through an AutostartEntry, whose existence is the
 * whole state, so no separate flag has to be kept in step.
 */
#include "alarmdesk/ui/settings/Autorun.h"

#include <QCoreApplication>

#include "shared/platform/AutostartEntry.h"

namespace autorun {

bool IsAutorunOn(const QString& name) {
    return velmora::platform::AutostartEntry(name).exists();
}

namespace {
const QString kIcon = QStringLiteral("org.velmora.alarmdesk");
}

velmora::platform::WriteResult SetAutorun(const QString& name, bool on) {
    const velmora::platform::AutostartEntry entry(name);
    if (!on) {
        return entry.moveToTrash();
    }
    // The entry holds the path of the executable now running, so one written before the program
    // was moved names the old place.
    return entry.create(
        QCoreApplication::applicationFilePath(), {QStringLiteral("-hide")},
        {QStringLiteral("Velmora闹钟"), QStringLiteral("Velmora网络--闹钟软件客户端"), kIcon});
}

void MoveOldEntry(const QString& name) {
    velmora::platform::AutostartEntry(name).takeOver(
        velmora::platform::AutostartEntry(QString::fromUtf16(kOldShortcutName)), kIcon);
}

}  // namespace autorun
