/*
 * Stores a countdown as a one-time task row, either new or over an existing one. Both paths open a
 * set, check it with requireOpen, fill it through writeFields and hand the set back to the caller.
 */
#include "alarmdesk/engine/CountdownRecord.h"

#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"

namespace {

// A failed open shows only in isOpen(), so this turns it into an exception carrying the store's
// last error.
void requireOpen(const RecordSet& record, const ClockStore& store) {
    if (!record.isOpen()) {
        throw DatabaseError(store.lastError());
    }
}

void writeFields(RecordSet& record, const QString& title, const WallTime& due,
                 const WallTime& now) {
    record.setValue(QStringLiteral("clock_name"), title);
    record.setValue(QStringLiteral("clock_type"), int(TaskCodes::kCountDown));
    record.setValue(QStringLiteral("round_type"), int(TaskCodes::kOnce));
    // The start is reset on a rewrite too, so an edited countdown counts from the edit.
    record.setValue(QStringLiteral("start_time"), now);
    record.setValue(QStringLiteral("stop_date"), due);
    record.update();
}

}  // namespace

namespace CountdownRecord {

RecordSet insert(ClockStore& store, const QString& title, const WallTime& due,
                 const WallTime& now) {
    RecordSet record = store.OpenNewClock();
    requireOpen(record, store);
    record.addNew();
    writeFields(record, title, due, now);
    return record;
}

RecordSet update(ClockStore& store, int id, const QString& title, const WallTime& due,
                 const WallTime& now) {
    RecordSet record = store.OpenClockById(id, ClockStore::Access::Updatable);
    requireOpen(record, store);
    // With no matching row nothing is written, and the caller has to test the returned set with
    // isEmpty().
    if (!record.isEmpty()) {
        writeFields(record, title, due, now);
    }
    return record;
}

}  // namespace CountdownRecord
