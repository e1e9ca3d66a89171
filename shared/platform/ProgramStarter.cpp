#include "shared/platform/ProgramStarter.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace velmora::platform {

namespace {
// A URL names its scheme; one letter before the colon is a drive letter of an
// old Windows path, not a scheme.
bool isUrl(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.scheme().size() > 1;
}
}  // namespace

bool ProgramStarter::launchDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

ProgramStarter::ProgramStarter(Launcher launcher) : m_launcher(std::move(launcher)) {}

QStringList ProgramStarter::desktopOpener() {
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty()) {
        return {xdgOpen};
    }
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (!gio.isEmpty()) {
        return {gio, QStringLiteral("open")};
    }
    return {};
}

void ProgramStarter::start(const QString& path) const {
    const QFileInfo file(path);
    if (!path.isEmpty() && file.exists()) {
        const QString absolute = file.absoluteFilePath();
        // A file with the executable bit that the system cannot run (a document
        // on a FAT or NTFS drive, a script without an interpreter line) is opened
        // like any other document; so is a folder.
        if (file.isFile() && file.isExecutable() && m_launcher(absolute, {})) {
            return;
        }
        openWithDesktop(absolute);
        return;
    }
    if (isUrl(path)) {
        openWithDesktop(path);
    }
}

void ProgramStarter::openWithDesktop(const QString& target) const {
    QStringList opener = desktopOpener();
    if (opener.isEmpty()) {
        return;
    }
    const QString program = opener.takeFirst();
    m_launcher(program, opener << target);
}

}  // namespace velmora::platform
