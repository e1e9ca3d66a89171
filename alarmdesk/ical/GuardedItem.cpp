/*
 * Picks out the rows that run a program or power off the computer, and describes each in one line
 * for a consent question. isGuarded decides by kind alone, and of builds the line for a row that
 * has passed that test. The timing part comes from whenDue, which gives an empty string for an
 * unknown rule.
 */
#include "alarmdesk/ical/GuardedItem.h"

#include "alarmdesk/engine/EditorSummary.h"
#include "alarmdesk/engine/TaskCodes.h"

namespace velmora::ical {

namespace {

// When the row falls due, in the words of the editors' rule summaries.
QString whenDue(const TaskRow& row) {
    const QString time = row.stopDate.timeText();
    switch (row.roundType) {
        case TaskCodes::kOnce:
            return QStringLiteral("一次 ") + row.stopDate.toText();
        case TaskCodes::kDaily:
            return EditorSummary::daily() + u' ' + time;
        case TaskCodes::kWeekly:
            return EditorSummary::weekly(row.roundDays) + u' ' + time;
        case TaskCodes::kMonthly:
            return EditorSummary::monthly(row.lunar, row.roundDays) + u' ' + time;
        case TaskCodes::kYearly:
            return EditorSummary::yearly(row.lunar, row.everyMonth, row.everyDay) + u' ' + time;
        // An interval rule counts from startTime, so the stopDate time read above plays no part
        // here.
        case TaskCodes::kInterval:
            return QStringLiteral("每隔 %1 分钟，起始 %2")
                .arg(row.intervalMinutes)
                .arg(row.startTime.toText());
        default:
            return {};
    }
}

}  // namespace

bool GuardedItem::isGuarded(const TaskRow& row) {
    return row.clockType == TaskCodes::kProgram || row.clockType == TaskCodes::kPowerOff;
}

GuardedItem GuardedItem::of(int index, const TaskRow& row) {
    GuardedItem item{index, row.clockType, {}};
    if (row.clockType == TaskCodes::kProgram) {
        // The strings go into one arg call, so a "%1" inside a task name or path stays plain text.
        item.text =
            QStringLiteral("%1 %2 — %3，%4")
                .arg(TaskCodes::clockTypeName(row.clockType), row.name, row.appPath, whenDue(row));
    } else {
        // A row of another kind would land here too and be worded as a power-off, so isGuarded has
        // to come first.
        item.text = QStringLiteral("%1 %2 — %3")
                        .arg(TaskCodes::powerOffTypeName(row.powerOffType), row.name, whenDue(row));
        if (!row.warn) {
            item.text += QStringLiteral("，不提前提醒");
        }
    }
    return item;
}

}  // namespace velmora::ical
