#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include "alarmdesk/store/mdb/ImportTargets.h"
#include "alarmdesk/store/mdb/MdbTable.h"

namespace alarmdesk::legacy {

// Turns the rows of a legacy table into rows of the task database, column by
// column in target order:
//   NULL stays NULL; key and long integer columns take byte, integer and long
//   integer values (yes/no as 1 or 0); yes/no columns take yes/no (1 or 0) or a
//   whole number (non-zero is 1); text columns take text or memo; date/time
//   columns take date/time values as "yyyy-MM-dd HH:mm:ss". A lone surrogate in
//   a text (no character; SQLite could not store it) becomes U+FFFD.
// A column of another type is refused, the whole table with it: guessing what a
// currency or OLE value means for a task field could only corrupt the task.
// A missing column, a NULL key or a date Access cannot hold are refused too.
// Extra source columns are ignored.
class RowMapper final {
public:
    struct Result {
        bool ok = false;
        bool incompatible = false;  // a missing or mistyped column (else damaged data)
        QString error;              // what was refused, in Chinese, naming the column
        QList<QVariantList> rows;
        int replacedCharacters = 0;  // lone surrogates replaced by U+FFFD
    };

    static Result map(const MdbTable& source, const TargetTable& target);
};

}  // namespace alarmdesk::legacy
