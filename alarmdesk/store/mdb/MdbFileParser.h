#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace alarmdesk::legacy {

// Reads an Access file with libmdb and returns its tables serialised for
// MdbDatabase: the names of every user table, then the columns and rows of the
// tables asked for (all of them when `tables` is empty). Meant to run in an
// isolated child process (libmdb trusts the file); it checks every offset it
// takes from the file against the page it reads.
QByteArray parseMdbFile(const QString& path, const QStringList& tables, qint64 pageCount);

}  // namespace alarmdesk::legacy
