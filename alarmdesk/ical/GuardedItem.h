#pragma once

#include <QString>

#include "alarmdesk/ical/TaskRow.h"

namespace velmora::ical {

// An item of a calendar file that would run a program or shut down, restart
// or log off the computer when due. Such an item is imported only with the
// user's consent, whoever wrote the file.
struct GuardedItem {
    int index = 0;      // the item's place among the file's items, from 0
    int clockType = 0;  // TaskCodes::kProgram or kPowerOff
    // One line naming what it does and when:
    // "[执行程序] 备份 — /usr/bin/backup，每天 03:00:00",
    // "[重启] 维护 — 每天 03:00:00，不提前提醒".
    QString text;

    static bool isGuarded(const TaskRow& row);
    static GuardedItem of(int index, const TaskRow& row);
};

}  // namespace velmora::ical
