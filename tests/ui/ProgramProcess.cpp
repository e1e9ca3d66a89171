/*
 * Gives a test its own home folder tree and runs copies of the built program against it as child
 * processes. The folders come first: they write a profile and hand out an environment, which a
 * Program takes when it starts, so a later change to that environment does not reach a copy
 * already running. Its HOME value also serves to find leftover processes in /proc. The temporary
 * tree goes away with its ProgramFolders, so that object has to outlive its copies.
 */
#include "ui/ProgramProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include "support/NameLookups.h"
#include "support/Wait.h"

ProgramFolders::ProgramFolders() {
    for (const char* sub : {"config", "data", "cache", "runtime"}) {
        QDir(m_root.path()).mkpath(QString::fromLatin1(sub));
    }
    QFile::setPermissions(path("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QDir().mkpath(dataFolder());
    // The copies are not asked at start whether to start with the desktop.
    const QString profile = path("config") + QStringLiteral("/velmora/alarmdesk");
    QDir().mkpath(profile);
    QFile flag(profile + QStringLiteral("/profile.ini"));
    if (flag.open(QIODevice::WriteOnly)) {
        flag.write("[alarmdesk]\nautorunwarm=0\n");
    }
    // Closed before the next call, which works on the same config folder, so that the text is
    // already on disk.
    flag.close();
    velmora::test::pointSiteRootsAtThisMachine(path("config"));
}

void ProgramFolders::stallNameLookups() {
    QFile profile(path("config") + QStringLiteral("/velmora/alarmdesk/profile.ini"));
    // WriteOnly truncates, so the whole profile is replaced and the autorunwarm line has to be
    // written again.
    if (profile.open(QIODevice::WriteOnly)) {
        profile.write("[alarmdesk]\nautorunwarm=0\n[server]\nsite_root=" +
                      QString::fromUtf16(velmora::test::kNamedSiteRoot).toUtf8() + '\n');
    }
    m_stalledLookups = true;
}

QProcessEnvironment ProgramFolders::environment(const QString& platform,
                                                const QString& display) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), m_root.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), path("config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), path("data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), path("cache"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path("runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    // No session bus: without an address libdbus would start one for the X
    // display (dbus-launch --autolaunch) that outlives the program.
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + path("runtime") + QStringLiteral("/no-bus"));
    if (!display.isEmpty()) {
        env.insert(QStringLiteral("DISPLAY"), display);
        env.remove(QStringLiteral("XAUTHORITY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    }
    if (m_stalledLookups) {
        velmora::test::stallNameLookups(env);
    }
    return env;
}

QList<qint64> ProgramFolders::runningProcesses() const {
    const QByteArray home = "HOME=" + QFile::encodeName(m_root.path());
    QList<qint64> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        QFile environ(QStringLiteral("/proc/") + entry + QStringLiteral("/environ"));
        // Names such as self fail the number check, and a process whose environ cannot be opened,
        // perhaps because it has just ended, is passed over. Whole entries are compared, so
        // HOME=/tmp/a does not match HOME=/tmp/ab.
        if (isPid && environ.open(QIODevice::ReadOnly) &&
            environ.readAll().split('\0').contains(home)) {
            found += pid;
        }
    }
    return found;
}

Program::Program(const ProgramFolders& folders, const QStringList& arguments,
                 const QString& platform, const QString& display) {
    m_process.setProcessEnvironment(folders.environment(platform, display));
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/alarmdesk"),
                    arguments);
}

Program::~Program() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // Gives the killed process time to be gone before its QProcess and the folders are
        // destroyed.
        m_process.waitForFinished(5000);
    }
}

bool Program::waitForExit(int timeoutMs) {
    return velmora::test::waitUntil([&] { return m_process.state() == QProcess::NotRunning; },
                                    timeoutMs);
}

bool Program::exitedNormallyWithZero() const {
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QString Program::errors() {
    // Reading drains the pipe, so the text is collected in m_errors and a second call returns the
    // earlier output plus anything new.
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_errors;
}
