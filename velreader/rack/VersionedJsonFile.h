#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

#include <functional>

#include "shared/platform/AtomicFile.h"

// The reader's own side files (bookmarks, chapter rules) are one JSON object
// holding a format name, a version and the data.
enum class VersionedJsonState {
    Missing,  // no file yet
    Loaded,
    Damaged,  // unreadable; moved aside
    Newer,    // written by a newer version: left alone
};

// The largest side file read (a thousand bookmarks take about 200 KB).
constexpr qint64 kMaxVersionedJsonBytes = 64 * 1024 * 1024;

struct VersionedJsonRead {
    VersionedJsonState state = VersionedJsonState::Missing;
    QString movedTo;  // where a damaged file went; empty otherwise
};

// Writes `data` (durably) as the side file at `path`, with its format name
// and version beside it.
velmora::platform::WriteResult writeVersionedJsonFile(const QString& path, const QString& format,
                                                      int version, QJsonObject data);

// Reads the file at `path`, checks its format name and that its version is at
// most `version`, and hands the object to `parseData`. A file that cannot be
// read, has another format or that `parseData` refuses is moved aside.
VersionedJsonRead readVersionedJsonFile(const QString& path, const QString& format, int version,
                                        const std::function<bool(const QJsonObject&)>& parseData);
