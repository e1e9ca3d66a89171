#pragma once

#include <QByteArray>
#include <QList>

#include "alarmdesk/ical/TaskRow.h"

namespace velmora::ical {

struct ExportTask {
    int id = 0;
    TaskRow row;
};

// The tasks as one VCALENDAR of VEVENTs, in order. Day rules start on their
// first occurrence from `now`'s day on; times are local (floating) times.
QByteArray writeCalendar(const QList<ExportTask>& tasks, const WallTime& now);

}  // namespace velmora::ical
