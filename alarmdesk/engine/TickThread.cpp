#include "alarmdesk/engine/TickThread.h"

#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "alarmdesk/engine/Clock.h"
#include "shared/platform/ThreadHandOff.h"

struct TickThread::Sync {
    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;
    bool wakeNow = false;
    quint64 handed = 0;   // emissions queued to the manager's thread
    quint64 handled = 0;  // of those, the ones that ran or were dropped
};

namespace {
// Wakes this long after the second has turned, so the clock reads the new second.
constexpr std::chrono::milliseconds kAfterTurn{2};

// The start of the system clock's next second (plus the margin), on the steady
// clock: setting the computer's clock does not stretch the wait.
std::chrono::steady_clock::time_point nextSecond() {
    using namespace std::chrono;
    const auto sinceEpoch = system_clock::now().time_since_epoch();
    const auto intoSecond = sinceEpoch - duration_cast<seconds>(sinceEpoch);
    return steady_clock::now() + (seconds(1) - intoSecond) + kAfterTurn;
}
}  // namespace

TickThread::TickThread(CClockManager& manager)
    : m_manager(manager), m_sync(std::make_shared<Sync>()) {}

TickThread::~TickThread() {
    stop();
}

void TickThread::setSecondObserver(std::function<void(const QDateTime&)> observer) {
    m_observer = std::move(observer);
}

void TickThread::start() {
    if (m_thread.joinable()) {
        return;
    }
    // Emissions still queued from an earlier run keep the old, stopped state.
    m_sync = std::make_shared<Sync>();
    m_thread = std::thread([this] { run(); });
}

void TickThread::stop() {
    if (!m_thread.joinable()) {
        return;
    }
    {
        const std::lock_guard lock(m_sync->mutex);
        m_sync->stopping = true;
    }
    m_sync->wake.notify_all();
    m_thread.join();
}

void TickThread::wakeNow() {
    {
        const std::lock_guard lock(m_sync->mutex);
        m_sync->wakeNow = true;
    }
    m_sync->wake.notify_all();
}

void TickThread::run() {
    using namespace std::chrono;
    auto lastSteady = steady_clock::now();
    std::unique_lock lock(m_sync->mutex);
    for (;;) {
        m_sync->wake.wait_until(lock, nextSecond(),
                                [this] { return m_sync->stopping || m_sync->wakeNow; });
        if (m_sync->stopping) {
            return;
        }
        m_sync->wakeNow = false;
        lock.unlock();
        const QDateTime now = m_manager.clock().now();
        // The steady clock stands still while the computer sleeps and ignores
        // the clock being set: a wall-clock step far beyond it is skipped time,
        // a step as long as it a late wake-up. Both are handled by the pass.
        const auto steadyNow = steady_clock::now();
        const qint64 steadyStep = duration_cast<seconds>(steadyNow - lastSteady).count();
        lastSteady = steadyNow;
        if (m_lastSecond.isValid()) {
            const qint64 wallStep = m_lastSecond.secsTo(now);
            if (wallStep > kMaxSkippedSeconds + 1) {
                qInfo("scheduler: %lld s skipped (%s)", static_cast<long long>(wallStep - 1),
                      wallStep - steadyStep > kMaxSkippedSeconds ? "sleep or clock set forward"
                                                                 : "late wake-up");
            }
        }
        Pass(now);
        lock.lock();
    }
}

void TickThread::Pass(const QDateTime& now) {
    const qint64 gap = m_lastSecond.isValid() ? m_lastSecond.secsTo(now) : -1;
    if (gap == 0) {
        return;  // this second has been evaluated
    }
    if (gap > kMaxSkippedSeconds + 1) {
        const QDateTime after = m_lastSecond;
        m_lastSecond = now.addSecs(-1);  // handled once, whatever comes next
        if (!handleSkipped(after, now)) {
            return;
        }
    }
    const qint64 first = gap > 1 && gap <= kMaxSkippedSeconds + 1 ? gap - 1 : 0;
    for (qint64 back = first; back >= 0; --back) {
        m_lastSecond = now.addSecs(-back);
        if (!evaluate(m_lastSecond)) {
            return;
        }
    }
}

bool TickThread::stopping() const {
    const std::lock_guard lock(m_sync->mutex);
    return m_sync->stopping;
}

bool TickThread::evaluate(const QDateTime& second) {
    if (m_observer) {
        m_observer(second);
    }
    for (const int id : m_manager.DueTaskIds(second)) {
        if (stopping()) {
            return false;
        }
        for (CClockManager::Emission& emission :
             m_manager.ExecuteById(id, WallTime::fromDateTime(second))) {
            if (!deliver(std::move(emission))) {
                return false;
            }
        }
    }
    return true;
}

bool TickThread::handleSkipped(const QDateTime& after, const QDateTime& now) {
    const WallTime wallNow = WallTime::fromDateTime(now);
    std::vector<CClockManager::SkippedDue> listed;
    // A task due again in the second this pass reads rings on time there,
    // not a second time late.
    const QList<int> dueNow = m_manager.DueTaskIds(now);
    for (const CClockManager::SkippedDue& due :
         m_manager.DueInGap(WallTime::fromDateTime(after), wallNow.addSecs(-1), wallNow)) {
        if (stopping()) {
            return false;
        }
        if (due.ringsLate && dueNow.contains(due.id)) {
            continue;
        }
        if (!due.ringsLate) {
            listed.push_back(due);
            continue;
        }
        for (CClockManager::Emission& emission : m_manager.ExecuteLateById(due.id, due.fellDue)) {
            if (!deliver(std::move(emission))) {
                return false;
            }
        }
    }
    // One batch, so the missed-task window opens once, its rows in due order.
    if (listed.empty()) {
        return true;
    }
    return deliver([this, listed = std::move(listed)] { m_manager.ListMissed(listed); });
}

bool TickThread::deliver(CClockManager::Emission emission) {
    if (QThread::currentThread() == m_manager.thread()) {
        emission();
        return true;
    }
    const std::shared_ptr<Sync> sync = m_sync;
    quint64 ticket = 0;
    {
        const std::lock_guard lock(sync->mutex);
        if (sync->stopping) {
            return false;
        }
        ticket = ++sync->handed;
    }
    // Queued to the manager: dropped unrun when the manager goes away first.
    velmora::platform::postTo(&m_manager, [sync, emission = std::move(emission)] {
        {
            const std::lock_guard lock(sync->mutex);
            if (sync->stopping) {
                ++sync->handled;
                return;
            }
        }
        emission();
        {
            const std::lock_guard lock(sync->mutex);
            ++sync->handled;
        }
        sync->wake.notify_all();
    });
    std::unique_lock lock(sync->mutex);
    sync->wake.wait(lock, [&] { return sync->stopping || sync->handled >= ticket; });
    return !sync->stopping;
}
