#pragma once

#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

struct FileData;

// HOME and XDG folders for the copies of the built velReader one test
// starts; their news panel asks a port where nothing listens.
class ReaderFolders final {
    Q_DISABLE_COPY_MOVE(ReaderFolders)

public:
    ReaderFolders();

    bool isValid() const { return m_valid; }
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString dataFolder() const { return m_filesRoot + QStringLiteral("/data/velmora/velreader"); }
    QString rackPath() const { return dataFolder() + QStringLiteral("/bookrack.rack"); }
    QString profilePath() const {
        return m_filesRoot + QStringLiteral("/config/velmora/velreader/profile.ini");
    }
    // The single-instance guard's socket.
    QString socketPath() const { return path(QStringLiteral("runtime/velmora-vel_reader.socket")); }
    // `base` (by default this process's own environment) with these folders.
    QProcessEnvironment environment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

    // The bookrack and the settings (data/ and config/) under `root` from now
    // on, a file system of their own for instance; nothing is written there
    // yet.
    void keepFilesUnder(const QString& root) { m_filesRoot = root; }
    // A bookrack of `records`, in their order.
    bool writeRack(const QList<FileData>& records) const;
    // The settings every copy starts with.
    bool writeProfile() const;

private:
    QTemporaryDir m_root;
    QString m_filesRoot;  // where data/ and config/ are
    bool m_valid = false;
};

// One copy of the built velReader; killed if it still runs at the end.
class ReaderProcess final {
    Q_DISABLE_COPY_MOVE(ReaderProcess)

public:
    // Where the copy's standard error goes: on to this process's, or kept
    // for standardError().
    enum class Errors { Forwarded, Kept };

    ReaderProcess(const QProcessEnvironment& environment, const QStringList& arguments,
                  Errors errors = Errors::Forwarded);
    ~ReaderProcess();

    qint64 pid() const { return m_process.processId(); }
    // Waits until the copy answers a later copy from its event loop, which
    // opens the books of its command line first.
    bool waitUntilAnswering(const QString& socketPath);
    // Sends `signalNumber` and waits for the end.
    bool endBy(int signalNumber);
    bool waitForExit(int timeoutMs = 30000);
    bool exitedNormallyWith(int exitCode) const;
    bool exitedNormallyWithZero() const { return exitedNormallyWith(0); }
    QProcess::ExitStatus exitStatus() const { return m_process.exitStatus(); }
    int exitCode() const { return m_process.exitCode(); }
    // What the copy wrote on its standard error so far, when it is Kept.
    QString standardError();

private:
    QProcess m_process;
};
