#include "alarmdesk/ical/SoundPathCheck.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include "shared/platform/SoundFile.h"

namespace velmora::ical {

using velmora::platform::SoundFile;

namespace {

QString folderPrefix(const QString& folder) {
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

// The kernel's own trees: their files are not sounds, even when they look
// regular (/proc/kcore) or the home folder is "/".
bool isSystemTree(const QString& canonical) {
    static const QStringList trees = {QStringLiteral("/dev/"), QStringLiteral("/proc/"),
                                      QStringLiteral("/sys/"), QStringLiteral("/run/")};
    for (const QString& tree : trees) {
        if (canonical.startsWith(tree)) {
            return true;
        }
    }
    return false;
}

}  // namespace

SoundPathCheck::SoundPathCheck(const QString& homeFolder) {
    const QString canonical = QFileInfo(homeFolder).canonicalFilePath();
    if (!canonical.isEmpty()) {
        m_home = folderPrefix(canonical);
    }
}

bool SoundPathCheck::isUsable(const QString& path) {
    const auto seen = m_seen.constFind(path);
    if (seen != m_seen.constEnd()) {
        return seen.value();
    }
    const bool usable = lookAt(path);
    m_seen.insert(path, usable);
    return usable;
}

bool SoundPathCheck::lookAt(const QString& path) const {
    // A relative path would depend on the folder the program starts in.
    if (m_home.isEmpty() || !QDir::isAbsolutePath(path)) {
        return false;
    }
    // Resolving links stats the file but never opens it, so a pipe cannot
    // make this wait.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty() || !canonical.startsWith(m_home) || isSystemTree(canonical)) {
        return false;
    }
    // The same rule as every other way a sound is chosen: a regular file
    // below the size cap.
    return SoundFile::inspect(canonical) == SoundFile::Verdict::Usable;
}

}  // namespace velmora::ical
