#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QStringList>
#include <memory>

#include "support/TrayHost.h"
#include "support/VirtualDisplay.h"
#include "support/XDoTool.h"
#include "ui/ProgramProcess.h"

// The private root the build was installed into (DESTDIR, prefix /usr), and a
// path below its /usr.
QString installRoot();
QString installedPath(const QString& relative);

// One installed program run as a child process; ended (SIGTERM, then SIGKILL)
// if it still runs at the end.
class InstalledProgram final {
    Q_DISABLE_COPY_MOVE(InstalledProgram)

public:
    InstalledProgram(const QString& executable, const QStringList& arguments,
                     const QProcessEnvironment& environment);
    ~InstalledProgram();

    qint64 pid() const { return m_process.processId(); }
    bool waitForExit(int timeoutMs = 30000);
    bool exitedNormallyWithZero() const;
    QString errors();

private:
    QProcess m_process;
    QString m_errors;
};

// A user's desktop: a private X server with a tray host and private HOME and
// XDG folders. The web panels of both programs ask a local port where nothing
// listens.
class DesktopSession : public ::testing::Test {
protected:
    void SetUp() override;

    QProcessEnvironment environment() const;
    std::unique_ptr<InstalledProgram> start(const QString& executable,
                                            const QStringList& arguments = {},
                                            const QProcessEnvironment& extra = {}) const;
    // The first mapped window of `program` titled `title`, or empty.
    QString window(const InstalledProgram& program, const QString& title) const {
        return xdotool.visibleWindow(program.pid(), title);
    }
    // Ends with the program itself and nothing it started left running.
    void expectAllEnded() const;

    // Members end in reverse order: the folders last, after the X server.
    ProgramFolders folders;
    velmora::test::VirtualDisplay x;
    velmora::test::XDoTool xdotool{x.environment()};
    velmora::test::TrayHost tray{x};
};
