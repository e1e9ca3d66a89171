#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "alarmdesk/store/mdb/ImportTargets.h"

namespace alarmdesk::legacy {

// Writes a new task database holding the given rows. The file is built beside
// `path` under another name, filled in one transaction and renamed to `path`
// only when complete, so a failure never leaves a half-filled database; an
// existing file at `path` is never replaced.
class ClocksDbWriter final {
public:
    struct TableRows {
        const TargetTable* table;
        const QList<QVariantList>* rows;  // values in the table's column order
    };

    static bool write(const QString& path, const QList<TableRows>& tables, QString* error);
};

}  // namespace alarmdesk::legacy
