#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

#include "alarmdesk/store/WallTime.h"

class RecordSet;

namespace velmora::ical {

// One task as its `Clocks` row holds it: the columns the editors write for
// its kind and rule. Import and export meet here.
struct TaskRow {
    int clockType = 0;  // TaskCodes::ClockType
    QString name;
    int roundType = 0;   // TaskCodes::RoundType
    bool lunar = false;  // bCalendarType
    // One-time rules and countdowns: the moment; day rules: the time of day on
    // the zero day.
    WallTime stopDate;
    QString roundDays;   // weekly and monthly rules ("1,15,")
    int everyMonth = 0;  // yearly rules
    int everyDay = 0;
    WallTime startTime;          // interval rules: the start; countdowns: the begin
    qint64 intervalMinutes = 0;  // interval rules
    QString content;             // alarms
    QString sound;               // alarms and power-offs (warm_voice)
    int ringSeconds = 60;        // alarms (warm_sec)
    QString appPath;             // program tasks
    bool warn = true;            // power-offs (bringForwardWarm)
    int powerOffType = 1;        // power-offs (poffType)
    WallTime addDate;            // invalid: the row gets the moment it is written

    // The time of day of a day rule, as the editors store it.
    static WallTime onZeroDay(int hour, int minute, int second);

    // The row the record set stands on; empty for a kind no editor writes.
    static std::optional<TaskRow> read(const RecordSet& record);
    // Exactly the columns the kind's editor sets (the rest keep the table's
    // defaults), with their stored values. Throws DatabaseError for a
    // date-time that cannot be stored.
    QList<std::pair<QString, QVariant>> columns() const;
    // Sets columns() on the new or current row. Throws DatabaseError like
    // RecordSet::setValue.
    void write(RecordSet& record) const;

    // Why an editor would refuse this row at `now`, in one line of Chinese;
    // empty when it would save it.
    QString refusal(const WallTime& now) const;

    friend bool operator==(const TaskRow&, const TaskRow&) = default;
};

}  // namespace velmora::ical
