#pragma once

#include <QDate>

#include "alarmdesk/ical/TaskRow.h"

namespace velmora::ical {

// The first day on or after `from` on which a day rule (daily, weekly,
// monthly, yearly; Gregorian or lunar) falls due, at its time of day; invalid
// when none falls within eight years (a lunar date the tables do not reach).
WallTime firstOccurrence(const TaskRow& row, const QDate& from);

}  // namespace velmora::ical
