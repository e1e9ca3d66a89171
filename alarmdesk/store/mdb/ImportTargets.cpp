/*
 * Pairs each table name with its ClockSchema columns; the list is built on the first call and then
 * shared.
 */
#include "alarmdesk/store/mdb/ImportTargets.h"

namespace alarmdesk::legacy {

const QList<TargetTable>& targetTables() {
    static const QList<TargetTable> tables = {
        {ClockSchema::clocksTable(), ClockSchema::clocksColumns()},
        {ClockSchema::notesTable(), ClockSchema::notesColumns()},
    };
    return tables;
}

}  // namespace alarmdesk::legacy
