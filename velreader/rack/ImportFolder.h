#pragma once

#include <QString>

#include "shared/platform/AtomicFile.h"

// Where the import dialog opens: the folder of the last imported book while
// it still exists, else the home folder (never the working folder, which
// means nothing to a program started from the desktop). Kept in the reader's
// per-user settings, so it lasts across starts.
class ImportFolder final {
public:
    ImportFolder();

    QString start() const;
    // Remembers the folder of the imported file `filePath`.
    velmora::platform::WriteResult remember(const QString& filePath) const;

private:
    QString m_settingsPath;
};
