/*
 * Remembers in the reader's settings file which folder a book was last imported from, and offers
 * it as the starting folder next time. Both methods open the settings anew, so the object holds
 * nothing but their path.
 */
#include "velreader/rack/ImportFolder.h"

#include <QDir>
#include <QFileInfo>

#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "velreader/rack/ReaderSection.h"

namespace {

const QString kKey = QStringLiteral("ImportFolder");

}  // namespace

ImportFolder::ImportFolder()
    : m_settingsPath(velmora::platform::userProfilePath(
          QString::fromLatin1(velmora::platform::kReaderProgram))) {}

QString ImportFolder::start() const {
    const QString last = velmora::platform::IniFile(m_settingsPath).value(kReaderSection, kKey);
    // A folder removed since would leave the dialog in the working folder.
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        return last;
    }
    return QDir::homePath();
}

velmora::platform::WriteResult ImportFolder::remember(const QString& filePath) const {
    velmora::platform::IniFile settings(m_settingsPath);
    // Stored as an absolute path, so it does not depend on the working folder of a later run.
    settings.setValue(kReaderSection, kKey, QFileInfo(filePath).absolutePath());
    return settings.save();
}
