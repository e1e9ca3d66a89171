#pragma once

#include <QFileSystemWatcher>
#include <QObject>
#include <QTimer>
#include <optional>

class CClockManager;

// Takes what other connections commit to Clocks.db into the running program:
// other programs (the command line without a bus, sqlite3, a synced folder)
// and the program's own other threads. Each second (the second ticker), and
// soon after the database's log changes, it reads the store's data version;
// only when that moved does it read the rows and hand the manager each row
// whose fingerprint differs from the one its task was loaded from, and each
// task whose row is gone. So a quiet second costs one small query whatever
// the number of tasks, and the program's own writes, already in memory, change
// nothing.
//
// The manager's signals tell the bus what happened; the signals here tell the
// windows which rows to show anew. Lives on the manager's thread.
class StoreChangeWatcher final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(StoreChangeWatcher)

public:
    // Starts from the data version the manager loaded its tasks at.
    explicit StoreChangeWatcher(CClockManager& manager, QObject* parent = nullptr);
    ~StoreChangeWatcher() override;

    // Looks now (what the timers call); true when another connection had
    // committed since the last look.
    bool check();

signals:
    void taskAddedElsewhere(int id);
    // Its rows show it anew (its kind may have changed too).
    void taskChangedElsewhere(int id);
    void taskDeletedElsewhere(int id);
    void notesChangedElsewhere();

private:
    void onLogChanged();
    void lookAfterLogChange();
    void takeChangedRows();
    quint64 notesDigest();
    void watchLog();

    CClockManager& m_manager;
    std::optional<qint64> m_version;
    quint64 m_notesDigest = 0;
    QFileSystemWatcher m_log;
    QTimer m_soon;  // looks after a burst of log writes
    int m_looksLeft = 0;
};
