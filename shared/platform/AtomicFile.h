#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::platform {

struct WriteResult {
    bool ok = false;
    QString error;  // the system's reason when !ok
    explicit operator bool() const { return ok; }
};

// Writes `contents` to a temporary file beside `path`, flushes it to disk and
// renames it over `path`. On any failure the previous file stays whole.
WriteResult writeFileAtomically(const QString& path, const QByteArray& contents);

}  // namespace velmora::platform
