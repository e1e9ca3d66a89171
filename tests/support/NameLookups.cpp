/*
 * Keeps test programs from waiting on real name lookups, or makes lookups hang on purpose, through
 * settings files and environment variables that must be in place before the program concerned
 * reads them.
 */
#include "support/NameLookups.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace velmora::test {

void pointSiteRootsAtThisMachine(const QString& configHome) {
    // The programs' folder names (velmora::platform::kAlarmProgram, ...).
    for (const char* program : {"alarmdesk", "velreader"}) {
        const QString folder = configHome + QStringLiteral("/velmora/") + QLatin1String(program);
        QDir().mkpath(folder);
        QFile profile(folder + QStringLiteral("/profile.ini"));
        // Append mode creates a missing file and keeps existing content. The leading newline keeps
        // the section header off an unfinished last line.
        if (profile.open(QIODevice::Append)) {
            profile.write("\n[server]\nsite_root=" + QString::fromUtf16(kLocalSiteRoot).toUtf8() +
                          '\n');
        }
    }
}

// Needs the application object, since the folder searched is that of the running program.
QString stalledResolverLibrary() {
    const QString library =
        QCoreApplication::applicationDirPath() + QStringLiteral("/libvelmora_stalled_resolver.so");
    return QFileInfo::exists(library) ? library : QString();
}

void stallNameLookups(QProcessEnvironment& environment) {
    const QString preloaded = environment.value(QStringLiteral("LD_PRELOAD"));
    // The shim goes first and earlier entries follow after a space, so another preloaded library
    // stays in effect.
    environment.insert(QStringLiteral("LD_PRELOAD"),
                       preloaded.isEmpty() ? stalledResolverLibrary()
                                           : stalledResolverLibrary() + u' ' + preloaded);
    // A sanitized build wants its runtime loaded first; the shim needs none.
    const QString asan = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       asan + (asan.isEmpty() ? QString() : QStringLiteral(":")) +
                           QStringLiteral("verify_asan_link_order=0"));
}

// Finds the shim by its exported marker variable, without doing a lookup that would block.
bool nameLookupsStall() {
    return dlsym(RTLD_DEFAULT, "velmora_stalled_resolver") != nullptr;
}

}  // namespace velmora::test
