#pragma once

#include <QString>

#include "alarmdesk/store/mdb/MdbTable.h"

namespace alarmdesk::legacy {

// Where the importer takes the legacy tables from: an Access file read by
// MdbDatabase, or rows held in memory.
class TableSource {
public:
    virtual ~TableSource() = default;

    // The table of that name (ignoring case), or nullptr when the source lacks it.
    virtual const MdbTable* table(const QString& name) const = 0;
};

}  // namespace alarmdesk::legacy
