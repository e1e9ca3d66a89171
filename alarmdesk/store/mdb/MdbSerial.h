#pragma once

#include <optional>

#include <QByteArray>
#include <QList>
#include <QStringList>

#include "alarmdesk/store/mdb/MdbReadError.h"
#include "alarmdesk/store/mdb/MdbTable.h"

namespace alarmdesk::legacy {

// What the reader child hands back to MdbDatabase.
struct ParsedFile {
    MdbReadError error = MdbReadError::None;
    QStringList tableNames;  // every user table of the file
    QList<MdbTable> tables;  // the tables asked for
};

QByteArray serialise(const ParsedFile& parsed);

// Empty when the bytes are not a complete, well-formed ParsedFile.
std::optional<ParsedFile> deserialise(const QByteArray& bytes);

}  // namespace alarmdesk::legacy
