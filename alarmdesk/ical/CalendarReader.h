#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTime>
#include <optional>

#include "alarmdesk/ical/TaskRow.h"

namespace velmora::ical {

// One VEVENT, VTODO or other item of a calendar and what it maps to.
struct CalendarItem {
    QString label;               // how the summary names it ("「周会」")
    std::optional<TaskRow> row;  // empty when it does not map
    QString reason;              // why it does not map
    bool allDay = false;         // an all-day item of another program
};

struct CalendarRead {
    QString error;  // the file as a whole cannot be read; no items then
    QList<CalendarItem> items;
};

// Maps every item of an iCalendar text onto task rows: the program's own
// files exactly (their X- properties), other programs' events and to-dos as
// alarms at the time they remind of, all-day ones at `allDayTime`. Times with
// a TZID or in UTC become local times. Rows are not checked against "now";
// TaskRow::refusal does that.
CalendarRead readCalendar(const QByteArray& data, const QTime& allDayTime);

}  // namespace velmora::ical
