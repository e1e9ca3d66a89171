/*
 * Works out where a program finds its resources, settings and data. The resource folder is derived
 * from the executable's place, the per-user folders from the XDG locations. dataDir() depends on
 * configDir() through the settings file, so asking for the data folder also creates the
 * configuration folder.
 */
#include "shared/platform/ProgramFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include "shared/platform/IniFile.h"

namespace velmora::platform {

namespace {
QString withProgram(QStandardPaths::StandardLocation location, const QString& program) {
    // GenericXxxLocation gives the bare XDG folder, without the application name.
    const QString base = QStandardPaths::writableLocation(location);
    return QDir::cleanPath(base + QStringLiteral("/velmora/") + program);
}
}  // namespace

QString GetProgramDir() {
    return programDirFor(QCoreApplication::applicationDirPath());
}

QString programDirFor(const QString& exeDir) {
    // From /usr/bin this gives /usr/share/velmora; cleanPath() works on the text alone, so the
    // folder is tested separately.
    const QString installed = QDir::cleanPath(exeDir + QStringLiteral("/../share/velmora"));
    if (QFileInfo(installed).isDir()) {
        return installed;
    }
    return QDir::cleanPath(exeDir);
}

QString configDir(const QString& program) {
    const QString dir = withProgram(QStandardPaths::GenericConfigLocation, program);
    QDir().mkpath(dir);
    return dir;
}

QString userProfilePath(const QString& program) {
    return configDir(program) + QStringLiteral("/profile.ini");
}

QString dataDir(const QString& program) {
    // Asked for at every open of a data file: read once, again only when changed.
    const IniFile profile = IniFile::cached(userProfilePath(program));
    const QString configured = profile.value(QString(), QStringLiteral("DATAPATH"));
    // An absent key and an empty one both lead to the XDG folder.
    if (!configured.isEmpty()) {
        return QDir::cleanPath(configured);
    }
    const QString dir = withProgram(QStandardPaths::GenericDataLocation, program);
    QDir().mkpath(dir);
    return dir;
}

}  // namespace velmora::platform
