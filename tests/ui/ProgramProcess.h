#pragma once

#include <QProcess>
#include <QTemporaryDir>

// HOME and XDG folders for the copies of the built alarmdesk program one test
// starts.
class ProgramFolders {
public:
    ProgramFolders();
    QString path(const char* sub) const { return m_root.filePath(QString::fromLatin1(sub)); }
    QString dataFolder() const { return path("data") + QStringLiteral("/velmora/alarmdesk"); }
    QString lockFile() const { return path("runtime") + QStringLiteral("/velmora-alarmdesk.lock"); }

    QProcessEnvironment environment(const QString& platform, const QString& display = {}) const;

    // The copies started from now on reach the maker's pages by name, through
    // a resolver that never answers (velmora::test::stallNameLookups).
    void stallNameLookups();

    // Processes still running with these folders as their HOME: the program
    // and whatever it started.
    QList<qint64> runningProcesses() const;

private:
    QTemporaryDir m_root;
    bool m_stalledLookups = false;
};

// One copy of the program; killed if it still runs at the end.
class Program {
public:
    Program(const ProgramFolders& folders, const QStringList& arguments,
            const QString& platform = QStringLiteral("offscreen"), const QString& display = {});
    ~Program();

    qint64 pid() const { return m_process.processId(); }
    bool waitForExit(int timeoutMs = 20000);
    bool exitedNormallyWithZero() const;
    QString errors();

private:
    QProcess m_process;
    QString m_errors;
};
