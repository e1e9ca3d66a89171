#pragma once

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>

#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/WallTime.h"

// The task database `Clocks.db` (tables in ClockSchema) and every statement the
// alarm program runs on it. IDs and date-times are bound parameters.
//
// Threads: each thread that uses the store gets its own SQLite connection to the
// file, opened on first use; a record set belongs to the thread that opened it.
// Other processes may use the file at the same time: every connection waits up
// to five seconds for another connection's lock, and a file still locked after
// that is reported as busy (isBusy()), never as damaged.
class ClockStore final {
public:
    enum class Access { ReadOnly, Updatable };
    static constexpr int kBusyTimeoutMs = 5000;

    ClockStore();
    ~ClockStore();
    Q_DISABLE_COPY_MOVE(ClockStore)

    static QString fileName();           // "Clocks.db"
    static QString openFailedMessage();  // what the user is told when opening fails
    // What the user is told when another program kept the file locked.
    static QString busyMessage();
    // The alarm program's data folder (DATAPATH when set).
    static QString defaultFolder();

    // Opens `folder`/Clocks.db. When the folder exists and the file does not, a
    // new file with the empty tables is created. A write that a crash cut off is
    // rolled back. A missing folder, a file that is not an SQLite database (an
    // empty file too) or is damaged, a file or folder that cannot be written, or
    // any other failure gives false and leaves the file as it was; lastError()
    // tells why and failureMessage() what to tell the user.
    //
    // The file's layout version is its PRAGMA user_version. An older file with
    // the program's tables is upgraded in one transaction that keeps every row;
    // a newer one is refused, byte for byte untouched, and failureMessage()
    // says so. The program's own files use write-ahead logging:
    // `Clocks.db-wal` and `Clocks.db-shm` live beside the file while it is open.
    //
    // Several programs may open a missing file at once: one creates it and the
    // others open what it created.
    bool OpenDatabase(const QString& folder);
    bool OpenDatabase() { return OpenDatabase(defaultFolder()); }
    bool isOpen() const;
    QString filePath() const;
    QString lastError() const;
    // The last failure (of opening, a statement or a record set) was another
    // connection's lock that did not go away in time.
    bool isBusy() const;
    // openFailedMessage(), with the reason when the file or its folder is
    // read-only, when it was locked too long, or when it is newer.
    QString failureMessage() const;
    // How long each connection opened from now on waits for a lock (tests).
    void setBusyTimeout(int milliseconds);
    // Closes every thread's connection. Every record set must be closed first.
    void Close();
    // Lets this thread's connection give back the pages it has cached (after
    // reading every task at start); later queries read them again.
    void ReleaseCache();

    // Tasks (table Clocks).
    RecordSet OpenPendingClocks();  // state 0, the loading order
    RecordSet OpenClockById(int id, Access access);
    RecordSet OpenNewClock();                 // no rows, updatable: for addNew()
    RecordSet OpenDoneClocks(int clockType);  // state 1 of one kind
    RecordSet OpenAllClocks();                // every row, by ID
    bool MarkClockDone(int id);
    bool SetClockStopDate(int id, const WallTime& stopDate);  // refuses an invalid moment
    bool DeleteClock(int id);

    // The last occurrence the scheduler handled, per task ID (table
    // clock_handled). Writing keeps no moment for an ID without a task row,
    // all in one transaction.
    QHash<int, WallTime> ReadHandledMoments();
    bool WriteHandledMoments(const QList<std::pair<int, WallTime>>& moments);

    // The tasks that wake the computer when they fall due (table clock_wake);
    // none for a file of another layout. Setting keeps no ID without a task row.
    QSet<int> ReadWakingTasks();
    bool SetWakesComputer(int id, bool wakes);

    // PRAGMA data_version of this thread's connection: it changes when another
    // connection (another thread's, another program's) commits, and never for
    // this connection's own writes. Empty when it cannot be read.
    std::optional<qint64> DataVersion();

    // Notes (table tb_note).
    RecordSet OpenNotes();  // ordered by lastEditDate
    RecordSet OpenNoteById(int id, Access access);
    RecordSet OpenNewNote();
    bool DeleteNote(int id);

    // This thread's connection (opened on first use); invalid when the store is
    // not open.
    QSqlDatabase connection();

private:
    RecordSet open(const QString& table, const QString& sql, const QVariantList& params,
                   Access access);
    bool execute(const QString& sql, const QVariantList& params);
    void setLastError(const QString& error, bool busy = false);
    void setLastError(const QSqlError& error);
    // True for an SQLite file; `layoutVersion` is its header's user_version.
    static bool hasDatabaseHeader(const QString& path, QString* error, int* layoutVersion);
    static int loggedLayoutVersion(const QString& path);
    void refuseNewerLayout(int version, QString* error);
    static bool isWritableLocation(const QString& path);
    // Checks the file (creating it when missing); false with the reason.
    bool checkFile(const QString& path, QString* error);
    bool checkAndPrepare(QString* error, bool* busy);

    const int m_serial;
    mutable QMutex m_mutex;  // guards the members below
    QString m_path;
    bool m_open = false;
    bool m_readOnly = false;  // the last open failed on a read-only file or folder
    bool m_busy = false;      // the last failure was a lock held too long
    int m_busyTimeoutMs = kBusyTimeoutMs;
    int m_newerLayout = 0;  // the layout version of a refused newer file
    QString m_lastError;
    QStringList m_connectionNames;
};
