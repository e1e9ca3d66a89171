#include "shared/platform/AtomicFile.h"

#include <QSaveFile>

namespace velmora::platform {

WriteResult writeFileAtomically(const QString& path, const QByteArray& contents) {
    // QSaveFile writes to a temporary file, syncs it and renames it on commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return {false, file.errorString()};
    }
    if (file.write(contents) != contents.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return {false, reason};
    }
    if (!file.commit()) {
        return {false, file.errorString()};
    }
    return {true, {}};
}

}  // namespace velmora::platform
