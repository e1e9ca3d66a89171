#pragma once

#include <QString>

namespace alarmdesk::legacy {

enum class MdbReadError {
    None,
    CannotOpen,          // missing, unreadable or not a regular file
    NotAccessFile,       // no Jet database header
    UnsupportedVersion,  // an Access format other than Jet 4
    Truncated,           // shorter than its pages
    Corrupt,             // the reader failed on the contents
    TimedOut,            // the reader did not finish in time
};

// A short Chinese description for messages and logs.
QString mdbReadErrorText(MdbReadError error);

}  // namespace alarmdesk::legacy
