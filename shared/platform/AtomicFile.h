#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::platform {

struct WriteResult {
    bool ok = false;
    QString error;  // why not, when !ok: the system's reason or a refusal
    QString path;   // the file that was to be written
    explicit operator bool() const { return ok; }
    // The file and the reason on two lines, for a message that names both.
    QString detail() const;
};

// Replaces the file at `path` with `contents` durably. The bytes go to a new
// temporary file in the same folder, made with the old file's permissions,
// which is flushed to the disk and renamed over `path`; then the folder is
// flushed, so that the rename survives a power loss. Every step is checked:
// on a failure before the rename the old file stays byte for byte and the
// temporary file is removed. A symbolic link is followed and the file it
// names is replaced. Anything but a regular file at `path` (a folder, a
// device, a pipe) is refused and left alone.
WriteResult writeFileAtomically(const QString& path, const QByteArray& contents);

}  // namespace velmora::platform
