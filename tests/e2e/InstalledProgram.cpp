/*
 * Launches programs from an installed tree on a private X display. DesktopSession::SetUp checks
 * the install, skips without a display, starts the tray host and writes a profile for both
 * programs. After that, start() merges the environments and hands them to an InstalledProgram,
 * whose constructor launches the child and whose destructor stops it.
 */
#include "e2e/InstalledProgram.h"

#include <QDir>
#include <QFile>

#include "support/StopProcess.h"
#include "support/Wait.h"

using velmora::test::waitUntil;

QString installRoot() {
    // An unset variable yields an empty string, so installedPath("bin/alarmdesk") then becomes
    // "/usr/bin/alarmdesk".
    return qEnvironmentVariable("VELMORA_INSTALL_ROOT");
}

QString installedPath(const QString& relative) {
    return installRoot() + QStringLiteral("/usr/") + relative;
}

InstalledProgram::InstalledProgram(const QString& executable, const QStringList& arguments,
                                   const QProcessEnvironment& environment) {
    m_process.setProcessEnvironment(environment);
    m_process.start(installedPath(QStringLiteral("bin/") + executable), arguments);
}

InstalledProgram::~InstalledProgram() {
    velmora::test::stopProcess(m_process);
}

bool InstalledProgram::waitForExit(int timeoutMs) {
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

bool InstalledProgram::exitedNormallyWithZero() const {
    // The exit code means something only after a normal exit, so the status is tested first.
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

QString InstalledProgram::errors() {
    // Reading drains the pipe; the text is collected in m_errors so that a second call still
    // returns the earlier output.
    m_errors += QString::fromUtf8(m_process.readAllStandardError());
    return m_errors;
}

void DesktopSession::SetUp() {
    ASSERT_TRUE(QFile::exists(installedPath(QStringLiteral("bin/alarmdesk"))))
        << "nothing installed in " << installRoot().toStdString();
    if (x.display().isEmpty()) {
        // This leaves only this SetUp. A derived SetUp must test IsSkipped() before it goes on.
        GTEST_SKIP() << "Xvfb did not start";
    }
    ASSERT_TRUE(tray.start());
    for (const char* program : {"alarmdesk", "velreader"}) {
        const QString config =
            folders.path("config") + QStringLiteral("/velmora/") + QString::fromLatin1(program);
        ASSERT_TRUE(QDir().mkpath(config));
        QFile profile(config + QStringLiteral("/profile.ini"));
        ASSERT_TRUE(profile.open(QIODevice::WriteOnly));
        // Pages from a closed port; no question at start about starting with
        // the desktop.
        profile.write("[server]\nsite_root=http://127.0.0.1:9\n[alarmdesk]\nautorunwarm=0\n");
    }
}

QProcessEnvironment DesktopSession::environment() const {
    QProcessEnvironment env = folders.environment(QStringLiteral("xcb"), x.display());
    // Sound goes to a file, never to a sound card.
    env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
    return env;
}

std::unique_ptr<InstalledProgram> DesktopSession::start(const QString& executable,
                                                        const QStringList& arguments,
                                                        const QProcessEnvironment& extra) const {
    QProcessEnvironment env = environment();
    // Variables in `extra` replace session ones of the same name.
    env.insert(extra);
    return std::make_unique<InstalledProgram>(executable, arguments, env);
}

void DesktopSession::expectAllEnded() const {
    EXPECT_TRUE(waitUntil([&] { return folders.runningProcesses().isEmpty(); }, 10000))
        << folders.runningProcesses().size() << " processes left";
}
