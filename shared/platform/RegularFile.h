#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

namespace velmora::platform {

// A file the program keeps its own data or settings in, read only when it is
// a regular file: a device, a pipe or a socket in its place could block the
// program for ever or never end, and is never read.
struct RegularFileRead {
    enum class Outcome { Read, Missing, NotRegular, TooLarge, Unreadable };
    Outcome outcome = Outcome::Missing;
    QByteArray bytes;  // the contents when Read
};

// Reads `path` when it is a regular file of at most `maxBytes` (checked on
// the open descriptor, and again while reading a file that grows).
RegularFileRead readRegularFile(const QString& path, qint64 maxBytes);

}  // namespace velmora::platform
