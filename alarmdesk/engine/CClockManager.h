#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/MatchContext.h"
#include "alarmdesk/store/ClockStore.h"

class Clock;
class TaskActions;

// Owner of the task objects: opens the task database, loads the pending tasks
// into the active list (scheduled every second) or, for one-time tasks whose
// moment passed while the program was not running, into the missed list.
// Views and windows refer to a task by its ID and look it up before each use.
//
// Threads: the active list is guarded by listMutex(); every operation here
// takes it while it touches the list, and DueTaskIds() holds it for one whole
// matching pass. The missed list belongs to the UI thread. The scheduler
// (TickThread) fires tasks through ExecuteById and emits what they signal
// (taskDue, taskCompleted, taskPostponed) on the manager's thread once the list
// is unlocked, waiting until the slots have returned: connect them directly
// (the default connection), never blocking-queued. countdownRefreshed comes
// from the scheduler thread during a matching pass, with the list locked:
// connect it queued.
//
// Each occurrence is handled once: the last one handled per task is kept (in
// memory at once, in Clocks.db soon after, written on the manager's thread
// with the list unlocked), and a clock set back never fires or lists an
// occurrence at or before it again.
class CClockManager final : public QObject {
    Q_OBJECT
public:
    using TaskList = std::vector<std::unique_ptr<CBaseClock>>;

    explicit CClockManager(const Clock& clock, QObject* parent = nullptr);
    ~CClockManager() override;
    Q_DISABLE_COPY_MOVE(CClockManager)

    // Opens Clocks.db in `folder` (the data folder by default) and loads it.
    // False when either fails; failureMessage() then holds what to tell the
    // user. A file another program keeps locked is tried a few times before
    // it fails as busy (ClockStore::busyMessage()), never as incompatible.
    bool Open(const QString& folder);
    bool Open() { return Open(ClockStore::defaultFolder()); }
    const QString& failureMessage() const { return m_failureMessage; }
    static QString incompatibleMessage();

    // Empties the active list and loads every pending row with the last
    // occurrence handled of each. Throws DatabaseError when the rows cannot be
    // read (another layout, or busy).
    void LoadClocks();
    // Builds the task of the record's current row (kinds 1, 2, 4, 5), loads it
    // and files it in the active or missed list. Null for other kinds and for a
    // done row of kinds 1, 2, 4. Throws DatabaseError like LoadClocks.
    CBaseClock* AddFromRecord(const RecordSet& record);
    // A pending one-time row whose moment has passed.
    bool IsLostRecord(const RecordSet& record) const;
    // Reloads the active task with the row's ID (its postponement is cleared),
    // or builds it when absent.
    CBaseClock* ReloadById(const RecordSet& record);
    // Files a row just written by an editor or an import: builds its task
    // (`added`; reloaded instead when it is already active) or reloads it,
    // under the list lock, so the scheduler sees the finished task from its
    // next pass and cannot end it before its ID is read. The filed task's ID;
    // empty when the row makes no task. Throws DatabaseError like
    // AddFromRecord.
    std::optional<int> FileStoredRow(const RecordSet& record, bool added);
    // Files tasks already stored by ID (an import's new rows) as above, and
    // announces each as added. The IDs filed; `error`, when given, tells why
    // the last row that could not be filed was not.
    QList<int> FileStoredTasks(const QList<int>& ids, QString* error = nullptr);
    CBaseClock* FindById(int id) const;
    // Takes the task out of the active list and destroys it.
    bool RemoveById(int id);
    // Deletes the row (also when the task was not in memory), then removes the
    // task and emits taskDeleted; a refused deletion keeps the task. The
    // result is the deletion's.
    bool DeleteTask(int id);
    void ClearClocks();
    // Delay / Complete of the active task with that ID while holding the list
    // lock, so no matching pass sees it half-changed. False when absent.
    bool DelayById(int id, int minutes);
    bool CompleteById(int id);

    // A snapshot of the active list, in matching order.
    std::vector<CBaseClock*> ActiveTasks() const;
    // The missed tasks (UI thread only); the missed-task window takes them out.
    TaskList& LostTasks() { return m_arrLost; }
    bool RemoveLostById(int id);

    // One matching pass: the IDs of the active tasks due at `now` whose
    // occurrence then has not been handled yet, in list order. Recomputes
    // today's lunar date when the day changed.
    QList<int> DueTaskIds(const QDateTime& now);
    // The context of a pass at `now` (today's lunar date kept between passes).
    MatchContext ContextFor(const WallTime& now);

    ClockStore& store() { return m_store; }
    const Clock& clock() const { return m_clock; }
    std::recursive_mutex& listMutex() const { return m_listMutex; }
    void setActions(TaskActions* actions) { m_actions = actions; }
    TaskActions* actions() const { return m_actions; }

    // A signal held back until the task list is unlocked.
    using Emission = std::function<void()>;

    // A task's latest due moment in time the scheduler skipped (sleep, clock
    // set forward).
    struct SkippedDue {
        int id = 0;
        WallTime fellDue;        // the second the scheduler would have fired it
        WallTime shownDue;       // the task's own moment (a warned power-off's, not its warning's)
        bool ringsLate = false;  // rings now rather than being listed as missed
    };
    // An occurrence of a repeating task that was skipped and not rung; listed
    // in the missed-task window until read (the task itself stays active).
    struct MissedOccurrence {
        quint64 serial = 0;  // unique for the program's run
        int taskId = 0;
        QString kindName;  // "[闹钟]", "[关机]" ...
        QString name;
        QString schedule;  // "[每天]" ... followed by the skipped due moment
    };
    // Alarms and countdowns at most this late still ring.
    static constexpr qint64 kMaxLateRingSeconds = 12 * 3600;

    // The active tasks due in the skipped seconds (after, upTo], each once for
    // its latest due moment there, in due order (list order among equals);
    // none whose latest moment there was handled already.
    std::vector<SkippedDue> DueInGap(const WallTime& after, const WallTime& upTo,
                                     const WallTime& now) const;
    // Fires the active task `id` late for `fellDue` (alarms and countdowns),
    // as ExecuteById does for that occurrence; nothing when it is no longer
    // active.
    std::vector<Emission> ExecuteLateById(int id, const WallTime& fellDue);
    // UI thread: lists skipped tasks as missed, which handles their
    // occurrences. A one-time task leaves the active list for the missed list
    // (its rows leave the task lists); a repeating one stays active and its
    // skipped occurrence is listed. Then missedTasksFound, when anything was
    // listed.
    void ListMissed(const std::vector<SkippedDue>& skipped);
    std::vector<MissedOccurrence>& MissedOccurrences() { return m_missedOccurrences; }
    bool RemoveMissedOccurrence(quint64 serial);

    // Fires the active task `id` (its Execute) for its occurrence at
    // `occurrence` (the evaluated second; the clock's now when not given),
    // with the list locked, so the UI cannot destroy it meanwhile. The
    // signals the task emits are returned instead, to be emitted once the
    // list is unlocked. Nothing happens when the task is no longer active.
    std::vector<Emission> ExecuteById(int id, const WallTime& occurrence);
    std::vector<Emission> ExecuteById(int id);
    // Manager's thread: writes the handled occurrences not yet in Clocks.db
    // (posted to the event loop as they come, and run at destruction).
    void FlushHandled();

    // What another connection's write (another program, another thread)
    // changed in memory, for the rows the task lists show.
    enum class OutsideChange { None, Added, Changed, Ended };
    // UI thread. Brings the lists in line with the record's row as another
    // connection left it: a new pending row is filed (taskAdded; a one-time
    // one whose moment passed is listed as missed), a changed one reloaded
    // (a new kind builds its task anew), a row made done ends its task
    // (taskCompleted). Tasks in the missed list are the missed-task window's
    // and stay as they are. The signals go to `later`, to be emitted once the
    // caller is done reading. Throws DatabaseError like AddFromRecord.
    OutsideChange TakeOutsideRow(const RecordSet& record, std::vector<Emission>& later);
    // UI thread: the row `id` is gone; its active task goes too (taskDeleted,
    // to `later`). False when it was not active.
    bool TakeOutsideDeletion(int id, std::vector<Emission>& later);
    // The row fingerprints the tasks in memory (active and missed) were
    // loaded from, by ID. UI thread.
    QHash<int, quint64> LoadedRowDigests() const;
    // The store's data version read just before the tasks were loaded.
    std::optional<qint64> loadedDataVersion() const { return m_loadedVersion; }

    // Called by the tasks.
    void notifyDue(int id) {
        emitOrDefer([this, id] { emit taskDue(id); });
    }
    void notifyCompleted(int id, int clockType) {
        emitOrDefer([this, id, clockType] { emit taskCompleted(id, clockType); });
    }
    void notifyPostponed(int id, int clockType) {
        emitOrDefer([this, id, clockType] { emit taskPostponed(id, clockType); });
    }
    void notifyCountdownRefreshed(int id) { emit countdownRefreshed(id); }
    // A new task was filed (an editor, the countdown bar, the D-Bus service,
    // an import); call with the list unlocked.
    void notifyAdded(int id) {
        emitOrDefer([this, id] { emit taskAdded(id); });
    }
    void notifyChanged(int id) {
        emitOrDefer([this, id] { emit taskChanged(id); });
    }

signals:
    // A task fell due and wants its reminder window (alarms, countdowns, warned
    // power-offs; a countdown's home-page row goes away).
    void taskDue(int id);
    // A task ended: its rows leave the task lists and the home page.
    void taskCompleted(int id, int clockType);
    // A task was postponed: its rows show the new schedule.
    void taskPostponed(int id, int clockType);
    // A running countdown's texts changed (every second); read them with
    // CClockCountDown::remainText() and totalText().
    void countdownRefreshed(int id);
    // Tasks skipped by sleep or a clock set forward were added to the missed
    // lists (LostTasks, MissedOccurrences): the missed-task window should show them.
    void missedTasksFound();
    // A task was filed anew (notifyAdded) or deleted (DeleteTask).
    void taskAdded(int id);
    void taskDeleted(int id);
    // A task's row was changed through an editor, the D-Bus service or the
    // command line.
    void taskChanged(int id);

private:
    enum class OpenResult { Opened, Busy, Failed };
    OpenResult openOnce(const QString& folder);
    void emitOrDefer(Emission emission);
    // Remembers that `task` handled its occurrence at `second` (list locked)
    // and queues the write.
    void markHandled(CBaseClock& task, const WallTime& second);
    std::unique_ptr<CBaseClock> makeTask(int clockType);
    CBaseClock* findLocked(int id) const;
    // Runs `before` (when set) and Execute of the active task `id` with the
    // list locked, holding back the signals it emits.
    std::vector<Emission> executeLocked(int id, const std::function<void(CBaseClock&)>& before);

    const Clock& m_clock;
    ClockStore m_store;
    TaskActions* m_actions = nullptr;
    QString m_failureMessage;
    mutable std::recursive_mutex m_listMutex;
    TaskList m_arrClocks;
    TaskList m_arrLost;
    std::vector<MissedOccurrence> m_missedOccurrences;
    quint64 m_nextMissedSerial = 1;
    QDate m_lunarDay;  // the day m_lunarToday belongs to
    LunarDate m_lunarToday;
    std::optional<qint64> m_loadedVersion;
    // Handled occurrences waiting to be written, and whether a write is posted.
    std::mutex m_handledMutex;
    QHash<int, WallTime> m_unwrittenHandled;
    bool m_flushPosted = false;
};
