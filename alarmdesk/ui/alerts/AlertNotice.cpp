/*
 * Builds the content of an alert's desktop notification from the task it announces. The due moment
 * is the last firing plus the lead time, so a task fired at 21:55 with 300 lead seconds reads as
 * due at 22:00. The reminder text, where there is one, follows on a new line.
 */
#include "alarmdesk/ui/alerts/AlertNotice.h"

#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/CClockAlarm.h"
#include "alarmdesk/engine/CClockPowerOff.h"
#include "alarmdesk/engine/SpanText.h"
#include "alarmdesk/ui/main/ProgramIcon.h"

namespace alertnotice {

velmora::platform::DesktopNotification::Content contentFor(const CBaseClock& task,
                                                           const QString& kindName,
                                                           const QString& finishText,
                                                           bool offersDelay) {
    velmora::platform::DesktopNotification::Content content;
    content.appName = QStringLiteral("Velmora闹钟");
    content.summary = kindName + u' ' + task.name();
    // The moment the task was set for: a warned power-off falls due before it.
    QString due =
        QStringLiteral("到期时间：") + task.lastFire().addSecs(task.leadSeconds()).toText();
    // Lateness is added only when positive, so a punctual task shows just its due moment.
    if (task.lateSeconds() > 0) {
        due += QStringLiteral("（") + SpanText::late(task.lateSeconds()) + QStringLiteral("）");
    }
    QString text;
    // Only these two kinds supply a reminder text here; for another kind it stays empty and the
    // body is the due line alone.
    if (const auto* alarm = dynamic_cast<const CClockAlarm*>(&task)) {
        text = alarm->content();
    } else if (const auto* powerOff = dynamic_cast<const CClockPowerOff*>(&task)) {
        text = powerOff->content();
    }
    content.body = text.isEmpty() ? due : due + u'\n' + text;
    content.iconName = QStringLiteral("org.velmora.alarmdesk");
    content.desktopEntry = QStringLiteral("org.velmora.alarmdesk");
    content.image = alarmProgramIcon().pixmap(64).toImage();
    content.actions.append({kFinishAction, finishText});
    if (offersDelay) {
        content.actions.append({kDelayAction, QStringLiteral("延时")});
    }
    return content;
}

}  // namespace alertnotice
