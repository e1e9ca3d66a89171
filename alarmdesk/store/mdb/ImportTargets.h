#pragma once

#include <QList>
#include <QString>

#include "alarmdesk/store/ClockSchema.h"

namespace alarmdesk::legacy {

// A table of the task database as the importer fills it: the legacy file uses
// the same table and column names.
struct TargetTable {
    QString name;
    QList<ClockSchema::Column> columns;
};

// `Clocks` then `tb_note`, every column in table order.
const QList<TargetTable>& targetTables();

}  // namespace alarmdesk::legacy
