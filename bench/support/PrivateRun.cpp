/*
 * Builds the environment for a child program from a copy of this process's own, replacing the
 * home, XDG, display platform and session bus entries; the calling process keeps its variables.
 */
#include "bench/support/PrivateRun.h"

#include <QDir>
#include <QFile>

namespace velmora::bench {

QProcessEnvironment privateEnvironment(const QString& root) {
    for (const char* sub : {"config", "data", "cache", "runtime"}) {
        QDir(root).mkpath(QString::fromLatin1(sub));
    }
    // mkpath leaves the mode to the umask, while XDG asks for 0700 on the runtime folder.
    QFile::setPermissions(root + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), root);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), root + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // Set to a path without a socket rather than removed, since D-Bus libraries may look for a bus
    // themselves when it is unset.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + root + QStringLiteral("/runtime/no-bus"));
    return env;
}

}  // namespace velmora::bench
