#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// HOME and XDG folders for the copies of the built velReader one test
// starts; their news panel asks a port where nothing listens.
class ReaderFolders final {
    Q_DISABLE_COPY_MOVE(ReaderFolders)

public:
    ReaderFolders();

    bool isValid() const { return m_valid; }
    QString path(const QString& relative) const { return m_root.filePath(relative); }
    QString dataFolder() const { return path(QStringLiteral("data/velmora/velreader")); }
    QString rackPath() const { return dataFolder() + QStringLiteral("/bookrack.rack"); }
    // The single-instance guard's socket.
    QString socketPath() const { return path(QStringLiteral("runtime/velmora-vel_reader.socket")); }
    // `base` (by default this process's own environment) with these folders.
    QProcessEnvironment environment(
        QProcessEnvironment base = QProcessEnvironment::systemEnvironment()) const;

private:
    QTemporaryDir m_root;
    bool m_valid = false;
};

// One copy of the built velReader; killed if it still runs at the end.
class ReaderProcess final {
    Q_DISABLE_COPY_MOVE(ReaderProcess)

public:
    ReaderProcess(const QProcessEnvironment& environment, const QStringList& arguments);
    ~ReaderProcess();

    qint64 pid() const { return m_process.processId(); }
    // Waits until the copy answers a later copy from its event loop, which
    // opens the books of its command line first.
    bool waitUntilAnswering(const QString& socketPath);
    // Sends `signalNumber` and waits for the end.
    bool endBy(int signalNumber);
    bool waitForExit(int timeoutMs = 30000);
    bool exitedNormallyWithZero() const;

private:
    QProcess m_process;
};
