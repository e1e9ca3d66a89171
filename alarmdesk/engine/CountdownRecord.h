#pragma once

#include <QString>

#include "alarmdesk/store/WallTime.h"

class ClockStore;
class RecordSet;

// The `Clocks` row of a countdown (kind 5, one-time), written from a title and
// an end moment; it starts counting at `now`. Both throw DatabaseError when the
// row cannot be written (the set did not open, the database is read-only or
// locked, the end moment is not a storable date-time).
namespace CountdownRecord {

// Adds a row; the returned set stands on it, ready for the manager.
RecordSet insert(ClockStore& store, const QString& title, const WallTime& due, const WallTime& now);
// Rewrites the countdown `id`; the returned set stands on it. An empty set
// means the row no longer exists.
RecordSet update(ClockStore& store, int id, const QString& title, const WallTime& due,
                 const WallTime& now);

}  // namespace CountdownRecord
