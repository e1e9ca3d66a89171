/*
 * Keeps the task objects in step with the task database and decides which are due, missed or
 * ended. Rows flow from the store through AddFromRecord(), which picks the class and files the
 * task in the active or the missed list; a matching pass then yields IDs, and firing goes by ID so
 * that a task removed in between is skipped. The active list has one recursive lock, because its
 * operations call each other while holding it. Signals raised by a firing task are returned to the
 * caller, and handled occurrences are kept in memory and written in batches.
 */
#include "alarmdesk/engine/CClockManager.h"

#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>

#include "alarmdesk/engine/CClockAlarm.h"
#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/CClockCountDown.h"
#include "alarmdesk/engine/CClockPowerOff.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/StoredValue.h"
#include "shared/platform/ThreadHandOff.h"

// The clock is held by reference and must outlive the manager.
CClockManager::CClockManager(const Clock& clock, QObject* parent)
    : QObject(parent), m_clock(clock) {}

namespace {
// A file another program keeps locked longer than a connection waits is
// tried this often, a short and uneven pause apart, before it fails as busy.
constexpr int kOpenAttempts = 3;
// The wait after attempt n is n * 150 ms plus 0 to 149 ms: 150 to 299 after the first, 300 to 449
// after the second.
constexpr int kOpenPauseMs = 150;
}  // namespace

// The flush comes first because it writes nothing once the store is closed.
CClockManager::~CClockManager() {
    FlushHandled();
    ClearClocks();
    m_arrLost.clear();
    m_store.Close();
}

QString CClockManager::incompatibleMessage() {
    return QStringLiteral(
        "加载数据失败！\r\n错误原因：数据库与当前版本不兼容，请下载最新版本并在安装时重建数据库！");
}

// Only a busy result is retried; any other failure returns at once, and so does the third busy
// one. The failure message is that of the last attempt.
bool CClockManager::Open(const QString& folder) {
    for (int attempt = 1;; ++attempt) {
        const OpenResult result = openOnce(folder);
        if (result != OpenResult::Busy || attempt == kOpenAttempts) {
            return result == OpenResult::Opened;
        }
        // Uneven, so programs that collided do not collide again.
        QThread::msleep(kOpenPauseMs * attempt + QRandomGenerator::global()->bounded(kOpenPauseMs));
    }
}

CClockManager::OpenResult CClockManager::openOnce(const QString& folder) {
    // Cleared on each attempt, so a retry that succeeds leaves no message from the busy one before
    // it.
    m_failureMessage.clear();
    if (!m_store.OpenDatabase(folder)) {
        m_failureMessage = m_store.failureMessage();
        return m_store.isBusy() ? OpenResult::Busy : OpenResult::Failed;
    }
    // Read before the rows: a commit after it is noticed as a change.
    m_loadedVersion = m_store.DataVersion();
    try {
        LoadClocks();
    } catch (const DatabaseError& error) {
        // The exception may come halfway through the rows, so the tasks filed up to then are
        // dropped from both lists.
        ClearClocks();
        m_arrLost.clear();
        if (error.busy()) {
            // Closed so that the next attempt opens the database afresh.
            m_store.Close();
            m_failureMessage = ClockStore::busyMessage();
            return OpenResult::Busy;
        }
        m_failureMessage = incompatibleMessage();
        return OpenResult::Failed;
    }
    return OpenResult::Opened;
}

void CClockManager::LoadClocks() {
    ClearClocks();
    const QHash<int, WallTime> handled = m_store.ReadHandledMoments();
    RecordSet rs = m_store.OpenPendingClocks();
    if (!rs.isOpen()) {
        // The busy flag travels with the exception and makes openOnce() choose between a retry and
        // the incompatible message.
        throw DatabaseError(m_store.lastError(), m_store.isBusy());
    }
    // A hand-made table without its primary key can hold one ID twice; views
    // and windows know a task only by its ID, so the first row keeps it.
    QSet<int> loaded;
    for (; !rs.atEnd(); rs.moveNext()) {
        const std::optional<int> id = StoredValue::toRowId(rs.value(QStringLiteral("ID")));
        if (id && loaded.contains(*id)) {
            qWarning("Clocks: row skipped, its ID %d repeats an earlier row's", *id);
            continue;
        }
        // AddFromRecord() takes this lock again, which the recursive mutex allows. Holding it
        // until the handled moment is set keeps a matching pass from seeing the task without it
        // and firing an occurrence twice.
        const std::lock_guard lock(m_listMutex);
        if (CBaseClock* task = AddFromRecord(rs); task && id) {
            task->setLastHandled(handled.value(*id));
            loaded.insert(*id);
        }
    }
}

// Null marks a kind that has no task class; TakeOutsideRow() builds a task merely to test for
// this.
std::unique_ptr<CBaseClock> CClockManager::makeTask(int clockType) {
    switch (clockType) {
        case TaskCodes::kAlarm:
            return std::make_unique<CClockAlarm>(m_clock, this);
        case TaskCodes::kProgram:
            return std::make_unique<CClockApp>(m_clock, this);
        case TaskCodes::kPowerOff:
            return std::make_unique<CClockPowerOff>(m_clock, this);
        case TaskCodes::kCountDown:
            return std::make_unique<CClockCountDown>(m_clock, this);
        default:
            return nullptr;
    }
}

// ID, kind and state are checked before anything is filed, so a rejected row leaves both lists as
// they were. The returned pointer does not own the task; it holds until the task leaves its list.
CBaseClock* CClockManager::AddFromRecord(const RecordSet& record) {
    // One row that no task can be filed under must not cost the user the rest.
    if (!StoredValue::toRowId(record.value(QStringLiteral("ID")))) {
        qWarning("Clocks: row skipped, its ID %s is not a 32-bit integer",
                 qPrintable(record.value(QStringLiteral("ID")).toString()));
        return nullptr;
    }
    const int clockType = StoredValue::toInt32(record.value(QStringLiteral("clock_type")));
    std::unique_ptr<CBaseClock> task = makeTask(clockType);
    if (!task) {
        return nullptr;
    }
    const int state = StoredValue::toInt32(record.value(QStringLiteral("state")));
    // Only a countdown is kept when its row is done (it stays listed, expired).
    if (state != TaskCodes::kPending && clockType != TaskCodes::kCountDown) {
        return nullptr;
    }
    const bool lost = state == TaskCodes::kPending && IsLostRecord(record);
    task->LoadFromRecord(record);
    // Taken before the move below, which leaves `task` empty.
    CBaseClock* const result = task.get();
    if (lost) {
        // A reload finds the missed tasks again: each is listed once.
        RemoveLostById(result->id());
        m_arrLost.push_back(std::move(task));
    } else {
        std::lock_guard lock(m_listMutex);
        m_arrClocks.push_back(std::move(task));
    }
    return result;
}

bool CClockManager::IsLostRecord(const RecordSet& record) const {
    using namespace StoredValue;
    if (toInt32(record.value(QStringLiteral("round_type"))) != TaskCodes::kOnce) {
        return false;
    }
    const int state = toInt32(record.value(QStringLiteral("state")));
    const WallTime stopDate = toWallTime(record.value(QStringLiteral("stop_date")));
    // The comparison is strict: a stop date of 09:00:00 is still active when loaded at 09:00:00
    // and missed at 09:00:01.
    return stopDate.isValid() && stopDate < m_clock.wallNow() && state == TaskCodes::kPending;
}

// An active task is reloaded in place, so pointers to it stay valid and it keeps its position in
// the matching order.
CBaseClock* CClockManager::ReloadById(const RecordSet& record) {
    const int id = StoredValue::toInt32(record.value(QStringLiteral("ID")));
    {
        std::lock_guard lock(m_listMutex);
        if (CBaseClock* task = findLocked(id)) {
            task->LoadFromRecord(record);
            return task;
        }
    }
    return AddFromRecord(record);
}

std::optional<int> CClockManager::FileStoredRow(const RecordSet& record, bool added) {
    const std::lock_guard lock(m_listMutex);
    const std::optional<int> id = StoredValue::toRowId(record.value(QStringLiteral("ID")));
    // Another connection's change may have filed it first.
    const bool isNew = added && !(id && findLocked(*id));
    // Both calls lock the list again inside this lock, so the lookup above and the filing form one
    // step.
    const CBaseClock* task = isNew ? AddFromRecord(record) : ReloadById(record);
    return task ? std::optional<int>(task->id()) : std::nullopt;
}

// The exception is caught inside the loop, so one unreadable row does not stop the rest. A row
// that makes no task is left out of the result without setting `error`.
QList<int> CClockManager::FileStoredTasks(const QList<int>& ids, QString* error) {
    QList<int> filed;
    for (const int id : ids) {
        try {
            const RecordSet record = m_store.OpenClockById(id, ClockStore::Access::ReadOnly);
            if (!record.isOpen() || record.isEmpty()) {
                throw DatabaseError(m_store.lastError());
            }
            if (const std::optional<int> task = FileStoredRow(record, true)) {
                filed.append(*task);
                // FileStoredRow() has released its lock by now, as notifyAdded() requires.
                notifyAdded(*task);
            }
        } catch (const DatabaseError& failure) {
            if (error != nullptr) {
                *error = failure.description();
            }
        }
    }
    return filed;
}

// The caller must hold the list lock. Missed tasks are not searched.
CBaseClock* CClockManager::findLocked(int id) const {
    const auto it = std::find_if(m_arrClocks.begin(), m_arrClocks.end(),
                                 [id](const auto& task) { return task->id() == id; });
    return it == m_arrClocks.end() ? nullptr : it->get();
}

// The lock ends with the call, so the pointer is good only while nothing removes the task.
CBaseClock* CClockManager::FindById(int id) const {
    std::lock_guard lock(m_listMutex);
    return findLocked(id);
}

bool CClockManager::RemoveById(int id) {
    std::unique_ptr<CBaseClock> removed;
    {
        std::lock_guard lock(m_listMutex);
        const auto it = std::find_if(m_arrClocks.begin(), m_arrClocks.end(),
                                     [id](const auto& task) { return task->id() == id; });
        if (it == m_arrClocks.end()) {
            return false;
        }
        // Moved out first, so that erasing drops an empty slot and the task's destructor runs
        // after this lock is released.
        removed = std::move(*it);
        m_arrClocks.erase(it);
    }
    return true;  // `removed` destroys the task
}

namespace {
// The emissions held back while the scheduler fires a task on this thread.
thread_local std::vector<CClockManager::Emission>* t_deferred = nullptr;
}  // namespace

// The pointer is per thread: while one thread fires a task, signals raised on another still go out
// at once.
void CClockManager::emitOrDefer(Emission emission) {
    if (t_deferred != nullptr) {
        t_deferred->push_back(std::move(emission));
    } else {
        emission();
    }
}

std::vector<CClockManager::Emission> CClockManager::ExecuteById(int id,
                                                                const WallTime& occurrence) {
    return executeLocked(id, [&](CBaseClock& task) { markHandled(task, occurrence); });
}

std::vector<CClockManager::Emission> CClockManager::ExecuteLateById(int id,
                                                                    const WallTime& fellDue) {
    return executeLocked(id, [&](CBaseClock& task) {
        // Records the second it fell due, not the present one, so occurrences between the two are
        // not taken for handled.
        markHandled(task, fellDue);
        task.FireLate(fellDue, m_clock.wallNow());
    });
}

std::vector<CClockManager::Emission> CClockManager::ExecuteById(int id) {
    return ExecuteById(id, m_clock.wallNow());
}

// Called with the list lock held, so the lock order is list first, then handled. A later second
// for the same ID replaces the one still waiting.
void CClockManager::markHandled(CBaseClock& task, const WallTime& second) {
    task.setLastHandled(second);
    const std::lock_guard lock(m_handledMutex);
    m_unwrittenHandled.insert(task.id(), second);
    // One posted write covers whatever is recorded before it runs: three tasks fired in one pass
    // post once.
    if (!m_flushPosted) {
        m_flushPosted = true;
        // No disk write under the list lock: the manager's thread writes.
        velmora::platform::postTo(this, [this] { FlushHandled(); });
    }
}

void CClockManager::FlushHandled() {
    QHash<int, WallTime> unwritten;
    {
        const std::lock_guard lock(m_handledMutex);
        unwritten.swap(m_unwrittenHandled);
        // Reset under the same lock as the swap. A moment recorded after this finds the flag false
        // and posts its own write; otherwise it could wait unwritten.
        m_flushPosted = false;
    }
    if (unwritten.isEmpty() || !m_store.isOpen()) {
        return;
    }
    QList<std::pair<int, WallTime>> moments;
    for (auto it = unwritten.constBegin(); it != unwritten.constEnd(); ++it) {
        moments.append({it.key(), it.value()});
    }
    // Memory still has them: only a restart after a set-back could repeat one.
    if (!m_store.WriteHandledMoments(moments)) {
        qWarning("Clocks: handled occurrences not saved: %s", qUtf8Printable(m_store.lastError()));
    }
}

std::vector<CClockManager::Emission> CClockManager::executeLocked(
    int id, const std::function<void(CBaseClock&)>& before) {
    std::vector<Emission> deferred;
    const std::lock_guard lock(m_listMutex);
    if (CBaseClock* task = findLocked(id)) {
        // The destructor resets the thread's pointer even when Execute() throws, so later signals
        // are not pushed into a vector that is gone.
        struct Deferring {
            explicit Deferring(std::vector<Emission>* to) { t_deferred = to; }
            ~Deferring() { t_deferred = nullptr; }
        } deferring(&deferred);
        // Must run before Execute(), which can complete a one-time task and destroy it, leaving
        // `task` dangling.
        if (before) {
            before(*task);
        }
        task->Execute();
    }
    return deferred;
}

// Only collects: nothing is marked as handled here. That happens when an entry is passed to
// ExecuteLateById() or ListMissed().
std::vector<CClockManager::SkippedDue> CClockManager::DueInGap(const WallTime& after,
                                                               const WallTime& upTo,
                                                               const WallTime& now) const {
    std::vector<SkippedDue> due;
    {
        std::lock_guard lock(m_listMutex);
        for (const auto& task : m_arrClocks) {
            const std::optional<WallTime> fell = task->LastDueIn(after, upTo);
            if (!fell || task->isHandled(*fell)) {
                continue;
            }
            const int kind = task->clockType();
            // The limit is 43200 seconds: an alarm due at 23:00 rings at 07:00, 28800 seconds
            // late, but one due at 18:00 the day before is 46800 seconds late and is listed. Other
            // kinds never ring late.
            const bool rings = (kind == TaskCodes::kAlarm || kind == TaskCodes::kCountDown) &&
                               fell->secsTo(now) <= kMaxLateRingSeconds;
            // A power-off set for 22:00:00 with a lead of 60 seconds falls due at 21:59:00 and is
            // shown as 22:00:00.
            due.push_back({task->id(), *fell, fell->addSecs(task->leadSeconds()), rings});
        }
    }
    std::stable_sort(due.begin(), due.end(), [](const SkippedDue& a, const SkippedDue& b) {
        return a.fellDue < b.fellDue;
    });
    return due;
}

void CClockManager::ListMissed(const std::vector<SkippedDue>& skipped) {
    std::vector<std::pair<int, int>> moved;  // ID and kind of each task taken out
    bool listed = false;
    {
        std::lock_guard lock(m_listMutex);
        for (const SkippedDue& entry : skipped) {
            const auto it = std::find_if(m_arrClocks.begin(), m_arrClocks.end(),
                                         [&](const auto& task) { return task->id() == entry.id; });
            if (it == m_arrClocks.end()) {
                continue;  // deleted meanwhile
            }
            // Refers to the task itself, not to its list slot, so it stays valid when the pointer
            // is moved below.
            CBaseClock& task = **it;
            listed = true;
            markHandled(task, entry.fellDue);
            if (task.roundType() == TaskCodes::kOnce) {
                // As if found at start-up: its row stays pending until read.
                moved.emplace_back(task.id(), task.clockType());
                // An older missed entry with this ID goes first, so the list holds the task once.
                RemoveLostById(task.id());
                m_arrLost.push_back(std::move(*it));
                m_arrClocks.erase(it);
                continue;
            }
            // Entries have their own serial because a repeating task can be listed several times,
            // once for each gap that skipped it.
            m_missedOccurrences.push_back(
                {m_nextMissedSerial++, task.id(), task.KindName(), task.name(),
                 TaskCodes::roundTypeName(task.roundType()) + entry.shownDue.toText()});
        }
    }
    // Sent after the lock is released, from IDs and kinds copied earlier, so slots may remove
    // tasks freely.
    for (const auto& [id, kind] : moved) {
        emit taskCompleted(id, kind);
    }
    if (listed) {
        emit missedTasksFound();
    }
}

bool CClockManager::RemoveMissedOccurrence(quint64 serial) {
    const auto it = std::find_if(m_missedOccurrences.begin(), m_missedOccurrences.end(),
                                 [serial](const auto& entry) { return entry.serial == serial; });
    if (it == m_missedOccurrences.end()) {
        return false;
    }
    m_missedOccurrences.erase(it);
    return true;
}

bool CClockManager::DeleteTask(int id) {
    // The row goes first: a task whose row the database keeps stays scheduled.
    if (!m_store.DeleteClock(id)) {
        return false;
    }
    // The result is ignored: the row is gone, so the deletion is announced even when no active
    // task had this ID.
    RemoveById(id);
    emitOrDefer([this, id] { emit taskDeleted(id); });
    return true;
}

void CClockManager::ClearClocks() {
    // Declared before the lock, so it is destroyed after it: the tasks are destroyed once this
    // lock is released.
    TaskList removed;
    std::lock_guard lock(m_listMutex);
    removed.swap(m_arrClocks);
}

// Outside a firing task nothing holds signals back, so those raised by Delay() are emitted with
// the list locked. Slots on this thread can still call into the manager because the mutex is
// recursive.
bool CClockManager::DelayById(int id, int minutes) {
    std::lock_guard lock(m_listMutex);
    CBaseClock* task = findLocked(id);
    if (!task) {
        return false;
    }
    task->Delay(minutes);
    return true;
}

bool CClockManager::CompleteById(int id) {
    std::lock_guard lock(m_listMutex);
    CBaseClock* task = findLocked(id);
    if (!task) {
        return false;
    }
    // `task` may be destroyed by this call and must not be used after it.
    task->Complete();
    return true;
}

// The pointers are not owned and the lock ends with the call, so a later removal leaves them
// dangling.
std::vector<CBaseClock*> CClockManager::ActiveTasks() const {
    std::lock_guard lock(m_listMutex);
    std::vector<CBaseClock*> tasks;
    tasks.reserve(m_arrClocks.size());
    for (const auto& task : m_arrClocks) {
        tasks.push_back(task.get());
    }
    return tasks;
}

bool CClockManager::RemoveLostById(int id) {
    const auto it = std::find_if(m_arrLost.begin(), m_arrLost.end(),
                                 [id](const auto& task) { return task->id() == id; });
    if (it == m_arrLost.end()) {
        return false;
    }
    m_arrLost.erase(it);
    return true;
}

MatchContext CClockManager::ContextFor(const WallTime& now) {
    const QDate day = now.date();
    // m_lunarDay starts as a null date, so the first valid day computes the lunar date; later
    // passes on that day reuse it.
    if (day != m_lunarDay) {
        m_lunarDay = day;
        m_lunarToday = MatchContext::lunarDateOf(now);
    }
    return MatchContext::make(now, m_clock.wallNow(), m_lunarToday);
}

// Returns IDs because a task may be removed between the pass and its firing; ExecuteById() then
// finds nothing and does nothing.
QList<int> CClockManager::DueTaskIds(const QDateTime& now) {
    QList<int> due;
    std::lock_guard lock(m_listMutex);
    const MatchContext context = ContextFor(WallTime::fromDateTime(now));
    for (const auto& task : m_arrClocks) {
        // Matched first: a countdown refreshes its texts in every pass.
        if (task->IsTimeUp(context) == 1 && !task->isHandled(context.now)) {
            due.append(task->id());
        }
    }
    return due;
}

// Compares the row with the active list: an absent task may be added, one whose row no longer
// qualifies is ended, and one of the same kind is reloaded in place. The lock is held from the
// lookup to the end, so no pass sees a task between removal and rebuilding.
CClockManager::OutsideChange CClockManager::TakeOutsideRow(const RecordSet& record,
                                                           std::vector<Emission>& later) {
    const std::optional<int> id = StoredValue::toRowId(record.value(QStringLiteral("ID")));
    if (!id) {
        return OutsideChange::None;
    }
    const int kind = StoredValue::toInt32(record.value(QStringLiteral("clock_type")));
    const int state = StoredValue::toInt32(record.value(QStringLiteral("state")));
    // The rows AddFromRecord files: pending ones, and countdowns in any state.
    const bool files =
        makeTask(kind) && (state == TaskCodes::kPending || kind == TaskCodes::kCountDown);
    const auto inLost = [&] {
        return std::any_of(m_arrLost.begin(), m_arrLost.end(),
                           [&](const auto& task) { return task->id() == *id; });
    };
    const std::lock_guard lock(m_listMutex);
    CBaseClock* task = findLocked(*id);
    if (!task) {
        // The missed list is checked before AddFromRecord(), which would otherwise replace a
        // missed task the window still shows.
        if (!files || inLost() || !AddFromRecord(record)) {
            return OutsideChange::None;
        }
        // Filed but not active means it went to the missed list, so the missed-task signal is
        // queued, not taskAdded.
        if (!findLocked(*id)) {
            later.push_back([this] { emit missedTasksFound(); });
            return OutsideChange::None;
        }
        later.push_back([this, id = *id] { emit taskAdded(id); });
        return OutsideChange::Added;
    }
    if (!files) {
        // Read before RemoveById() destroys the task; the signal needs the kind it had in memory,
        // which the row may have changed.
        const int ended = task->clockType();
        RemoveById(*id);
        later.push_back([this, id = *id, ended] { emit taskCompleted(id, ended); });
        return OutsideChange::Ended;
    }
    if (task->clockType() == kind) {
        task->LoadFromRecord(record);
        return OutsideChange::Changed;
    }
    // Another kind is another class of task.
    const WallTime handled = task->lastHandled();
    // The handled moment was copied above because this destroys the old task. Without it the
    // rebuilt one could fire the same occurrence again.
    RemoveById(*id);
    if (CBaseClock* rebuilt = AddFromRecord(record)) {
        rebuilt->setLastHandled(handled);
    }
    if (!findLocked(*id)) {
        later.push_back([this] { emit missedTasksFound(); });
    }
    return OutsideChange::Changed;
}

// A row without an active task queues no signal, so a deletion already applied by DeleteTask() is
// not announced twice.
bool CClockManager::TakeOutsideDeletion(int id, std::vector<Emission>& later) {
    if (!RemoveById(id)) {
        return false;
    }
    later.push_back([this, id] { emit taskDeleted(id); });
    return true;
}

// Missed tasks go in first, so an active task with the same ID would replace the entry.
QHash<int, quint64> CClockManager::LoadedRowDigests() const {
    QHash<int, quint64> digests;
    for (const auto& task : m_arrLost) {
        digests.insert(task->id(), task->rowDigest());
    }
    const std::lock_guard lock(m_listMutex);
    for (const auto& task : m_arrClocks) {
        digests.insert(task->id(), task->rowDigest());
    }
    return digests;
}
