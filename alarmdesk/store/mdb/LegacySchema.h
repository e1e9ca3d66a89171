#pragma once

#include <QList>
#include <QSqlDatabase>
#include <QString>

namespace alarmdesk::legacy {

// The two tables of the task database as the importer fills them: the column
// names of the legacy file and what each holds.
struct TargetColumn {
    enum class Kind { Key, Integer, Boolean, Text, DateTime };
    QString name;
    Kind kind;
};

struct TargetTable {
    QString name;
    QList<TargetColumn> columns;
};

// `Clocks` then `tb_note`, every column in table order.
const QList<TargetTable>& targetTables();

// Creates both tables with their defaults in the open, empty database (inside the
// caller's transaction). Dates are "yyyy-MM-dd HH:mm:ss" text, yes/no 0 or 1.
bool createClocksSchema(QSqlDatabase& db, QString* error);

}  // namespace alarmdesk::legacy
