#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace velmora::platform {

// Starts what a program task names: an executable file runs detached, with no
// shell and no arguments; any other existing file, and a URL, opens with the
// desktop's default application. Nothing is reported: a missing file shows
// nothing.
class ProgramStarter final {
public:
    // Starts `program` detached with `arguments`; true when it started.
    using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;

    // Runs programs through QProcess::startDetached.
    static bool launchDetached(const QString& program, const QStringList& arguments);

    explicit ProgramStarter(Launcher launcher = launchDetached);

    void start(const QString& path) const;

    // The desktop's opener for files and URLs (xdg-open, else gio), as the
    // program and the arguments before the target. Empty when there is none.
    static QStringList desktopOpener();

private:
    void openWithDesktop(const QString& target) const;

    Launcher m_launcher;
};

}  // namespace velmora::platform
