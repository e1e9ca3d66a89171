/*
 * Gives a test its own HOME and XDG folders in a temporary directory and runs the built velReader
 * there as a child process. ReaderFolders makes the folders and a starting profile, and its
 * environment() is what a ReaderProcess passes to the child. The folders vanish with the
 * ReaderFolders object, so it has to outlive the copies started on it. A test then waits for the
 * copy to answer on the socket, ends it, and looks at its exit.
 */
#include "frame/ReaderProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>

#include <csignal>

#include "shared/web/SingleInstance.h"
#include "support/Wait.h"
#include "velreader/rack/BookRack.h"
#include "velreader/rack/FileData.h"

using velmora::test::waitUntil;

ReaderFolders::ReaderFolders() : m_filesRoot(m_root.path()) {
    m_valid = m_root.isValid();
    for (const char* sub : {"config/velmora/velreader", "data", "cache", "state", "runtime"}) {
        m_valid = m_valid && QDir().mkpath(path(QString::fromLatin1(sub)));
    }
    // The XDG base directory specification wants the runtime folder open to its owner alone (mode
    // 0700).
    m_valid =
        m_valid && QFile::setPermissions(path(QStringLiteral("runtime")),
                                         QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    m_valid = m_valid && writeProfile();
}

bool ReaderFolders::writeRack(const QList<FileData>& records) const {
    // The constructor makes only data/ itself, and keepFilesUnder() may have moved the root since,
    // so the deeper folders are made here.
    if (!QDir().mkpath(dataFolder())) {
        return false;
    }
    BookRack rack(rackPath());
    for (const FileData& record : records) {
        rack.add(record);
    }
    return bool(rack.SaveRack());
}

// Runs once from the constructor, for the temporary root; after keepFilesUnder() it must be called
// again to put a profile under the new root.
bool ReaderFolders::writeProfile() const {
    QFile profile(profilePath());
    return QDir().mkpath(QFileInfo(profile).path()) && profile.open(QIODevice::WriteOnly) &&
           profile.write("[server]\nsite_root=http://127.0.0.1:9\n") > 0;
}

QProcessEnvironment ReaderFolders::environment(QProcessEnvironment base) const {
    base.insert(QStringLiteral("HOME"), m_root.path());
    // "CACHE" gives XDG_CACHE_HOME=<temporary root>/cache. These two stay there even when
    // keepFilesUnder() moves data/ and config/.
    for (const char* name : {"CACHE", "STATE"}) {
        base.insert(QStringLiteral("XDG_%1_HOME").arg(QString::fromLatin1(name)),
                    path(QString::fromLatin1(name).toLower()));
    }
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), m_filesRoot + QStringLiteral("/config"));
    base.insert(QStringLiteral("XDG_DATA_HOME"), m_filesRoot + QStringLiteral("/data"));
    base.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(QStringLiteral("runtime")));
    // No session bus: on an X display libdbus would otherwise start one
    // (dbus-launch --autolaunch) that outlives the program.
    base.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                QStringLiteral("unix:path=") + path(QStringLiteral("runtime/no-bus")));
    return base;
}

ReaderProcess::ReaderProcess(const QProcessEnvironment& environment, const QStringList& arguments,
                             Errors errors) {
    m_process.setProcessEnvironment(environment);
    // ForwardedOutputChannel passes on standard output only, which leaves standard error readable
    // here.
    m_process.setProcessChannelMode(errors == Errors::Kept ? QProcess::ForwardedOutputChannel
                                                           : QProcess::ForwardedChannels);
    m_process.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velReader"),
                    arguments);
}

ReaderProcess::~ReaderProcess() {
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ReaderProcess::waitUntilAnswering(const QString& socketPath) {
    if (!m_process.waitForStarted()) {
        return false;
    }
    // A copy killed before may have left its socket behind: asked until the
    // new copy listens on it.
    const auto answers = [&] {
        // A fresh socket for each attempt, so a refused connection leaves nothing over for the
        // next.
        QLocalSocket later;
        later.connectToServer(socketPath);
        if (!later.waitForConnected(1000)) {
            return false;
        }
        later.write(QByteArray::number(velmora::web::SingleInstanceGuard::kShowMainMessage) + '\n');
        return waitUntil([&] { return later.canReadLine(); }, 30000) && later.readLine() == "1\n";
    };
    return waitUntil(answers, 30000);
}

bool ReaderProcess::endBy(int signalNumber) {
    return ::kill(static_cast<pid_t>(pid()), signalNumber) == 0 && waitForExit();
}

bool ReaderProcess::waitForExit(int timeoutMs) {
    return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, timeoutMs);
}

// The exit code means nothing after a crash, so the status is asked first; a copy ended by SIGKILL
// gives false for any code.
bool ReaderProcess::exitedNormallyWith(int exitCode) const {
    return m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == exitCode;
}

// Reading empties the buffer: a second call returns only what has arrived since the first.
QString ReaderProcess::standardError() {
    return QString::fromLocal8Bit(m_process.readAllStandardError());
}
