#pragma once

#include <QDateTime>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <thread>

#include "alarmdesk/engine/CClockManager.h"

// The scheduler: a thread that wakes at the start of every second, evaluates
// the seconds since its last pass and fires the tasks due in them.
//
// Every second is evaluated exactly once: a pass that finds one to five
// seconds skipped (a late wake-up) evaluates them in order. A larger jump
// forward (sleep, clock set forward) is skipped time: each task due in it is
// handled once, for its latest due moment there, in due order. Alarms and
// countdowns at most twelve hours late ring now, saying how late; the rest is
// listed as missed (CClockManager::ListMissed), since programs and power-offs
// never run late. The gap is measured from the last evaluated second, so a
// resume reported by the system and the jump seen by the next pass handle it
// only once. A clock set back makes the passes evaluate seconds again, but an
// occurrence a task has handled already (fired, rung late or listed as
// missed, also before a restart) is not handled again: the manager keeps each
// task's last one.
//
// Matching holds the task list; firing does not keep it while the signals of a
// fired task are handled: they are emitted on the manager's thread and the
// scheduler waits until their slots have returned (the reminder window exists),
// unless it is being stopped.
//
// The UI starts it after CClockManager::Open and stops it before the manager
// clears its tasks.
class TickThread final {
    Q_DISABLE_COPY_MOVE(TickThread)

public:
    static constexpr int kMaxSkippedSeconds = 5;

    // Reads the time from the manager's clock.
    explicit TickThread(CClockManager& manager);
    ~TickThread();

    void start();
    // Wakes the thread and waits until it has ended. A task that fired but
    // whose signals were not handled yet has them dropped; nothing fires after.
    // Safe to call from the manager's thread while the scheduler waits for it.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }
    // Makes the thread pass at once rather than at the next second (the
    // computer has resumed from sleep). Safe from any thread.
    void wakeNow();

    // One pass at `now` (whole seconds): what the thread does every second.
    // Called by the thread, or directly while it is not started (tests).
    void Pass(const QDateTime& now);

    // Called with each evaluated second before its tasks are matched (tests and
    // benchmarks count the seconds).
    void setSecondObserver(std::function<void(const QDateTime&)> observer);

private:
    struct Sync;

    void run();
    // Matches and fires one second; false when the scheduler is being stopped.
    bool evaluate(const QDateTime& second);
    // Handles the tasks due in the skipped seconds (after, now); false when
    // the scheduler is being stopped.
    bool handleSkipped(const QDateTime& after, const QDateTime& now);
    bool stopping() const;
    // Emits on the manager's thread and waits for it; false when stopping.
    bool deliver(CClockManager::Emission emission);

    CClockManager& m_manager;
    QDateTime m_lastSecond;  // invalid before the first pass
    std::function<void(const QDateTime&)> m_observer;
    // Shared with emissions still queued to the manager's thread, which may
    // run after this object is gone.
    std::shared_ptr<Sync> m_sync;
    std::thread m_thread;
};
