#pragma once

#include <QDateTime>
#include <QString>

namespace velmora::timesync {

// The rules of the automatic sync, in local time at whole seconds.

// "yyyy-MM-dd HH:mm:ss".
QString timeText(const QDateTime& moment);

// The moment `hours` after `moment`.
QDateTime addHours(const QDateTime& moment, int hours);

// The next automatic sync after the stored LAST_TIME: that moment plus the
// interval; invalid (long past) when the text is not a date-time.
QDateTime nextSyncAfter(const QString& lastTimeText, int intervalHours);

// At start-up: a sync is due when the next one is unknown or already past.
bool dueAtStart(const QDateTime& next, const QDateTime& now);

// At each minute's check: a sync is due when the next one has passed, or when
// it lies more than one interval ahead (the clock was set back).
bool dueAtCheck(const QDateTime& next, const QDateTime& now, int intervalHours);

// The state text of a scheduled automatic sync.
QString scheduledText(int intervalHours, const QDateTime& next);

}  // namespace velmora::timesync
