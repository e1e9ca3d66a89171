#include "support/TestEnvironment.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "support/NameLookups.h"

namespace velmora::test {

namespace {
std::unique_ptr<QTemporaryDir>& homeDir() {
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

void setFolder(const char* variable, const QString& path) {
    QDir().mkpath(path);
    ::setenv(variable, QFile::encodeName(path).constData(), 1);
}
}  // namespace

void isolateUserFolders() {
    auto& dir = homeDir();
    dir =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/velmora-test-XXXXXX"));
    const QString root = dir->path();
    setFolder("HOME", root);
    setFolder("XDG_CONFIG_HOME", root + QStringLiteral("/config"));
    // Nothing the programs fetch needs a name looked up.
    pointSiteRootsAtThisMachine(root + QStringLiteral("/config"));
    setFolder("XDG_DATA_HOME", root + QStringLiteral("/data"));
    setFolder("XDG_CACHE_HOME", root + QStringLiteral("/cache"));
    setFolder("XDG_STATE_HOME", root + QStringLiteral("/state"));
    const QString runtime = root + QStringLiteral("/runtime");
    setFolder("XDG_RUNTIME_DIR", runtime);
    QFile::setPermissions(runtime,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // No session bus: desktop notifications and the like never reach the
    // user's desktop. A test that wants one starts its own.
    ::setenv("DBUS_SESSION_BUS_ADDRESS",
             QFile::encodeName(QStringLiteral("unix:path=") + runtime + QStringLiteral("/no-bus"))
                 .constData(),
             1);
}

QString isolatedHome() {
    return homeDir() ? homeDir()->path() : QString();
}

}  // namespace velmora::test
