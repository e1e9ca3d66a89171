#pragma once

#include <QString>

#include "alarmdesk/store/mdb/MdbReadError.h"

namespace alarmdesk::legacy {

// Checks the first page of a file before any parser sees it: the Jet magic, the
// Jet 4 format byte, and a size that is a whole number of 4096-byte pages with
// at least the pages every database has.
struct JetHeader {
    MdbReadError error = MdbReadError::None;
    qint64 pageCount = 0;

    static JetHeader check(const QString& path);
};

}  // namespace alarmdesk::legacy
