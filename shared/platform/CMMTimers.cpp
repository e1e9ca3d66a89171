/*
 * Runs each timer on its own thread and counts the timers of the process, under s_countMutex,
 * against kMaxTimers. StartTimer() takes a slot before the thread starts; StopTimer() gives it
 * back after stopping the ticker. m_timers has no lock, so calls on one owner must not overlap,
 * including those made from OnTimer, which runs on the timer's thread.
 */
#include "shared/platform/CMMTimers.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "shared/platform/CTimerListener.h"

namespace velmora::platform {

namespace {
std::mutex s_countMutex;
int s_nTimerCount = 0;
}  // namespace

// One periodic timer: its thread and the state it shares with the owner. The
// thread keeps the state alive, so a timer stopped from its own OnTimer ends
// safely after the call returns.
class CMMTimers::Ticker {
public:
    static std::shared_ptr<Ticker> start(CTimerListener* listener, int timerId,
                                         std::chrono::milliseconds period) {
        auto ticker = std::make_shared<Ticker>();
        ticker->m_thread = std::thread(
            [ticker, listener, timerId, period] { ticker->run(listener, timerId, period); });
        return ticker;
    }

    void stop() {
        {
            const std::lock_guard lock(m_mutex);
            m_stopped = true;
        }
        m_wake.notify_all();
        // A thread cannot join itself. Detached, it leaves run() at its next wait, because
        // m_stopped is already set.
        if (m_thread.get_id() == std::this_thread::get_id()) {
            m_thread.detach();
        } else {
            m_thread.join();
        }
    }

private:
    void run(CTimerListener* listener, int timerId, std::chrono::milliseconds period) {
        using clock = std::chrono::steady_clock;
        clock::time_point deadline = clock::now() + period;
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_until(lock, deadline, [this] { return m_stopped; })) {
            // OnTimer runs unlocked, since a StopTimer() made from it takes this mutex in stop().
            lock.unlock();
            if (listener != nullptr) {
                listener->OnTimer(timerId);
            }
            lock.lock();
            // With a 100 ms period, an OnTimer lasting from 100 to 350 ms is followed at once by
            // the ticks due at 200 and 300.
            deadline += period;
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stopped = false;
    std::thread m_thread;
};

CMMTimers::~CMMTimers() {
    StopAll();
}

int CMMTimers::timerCount() {
    const std::lock_guard lock(s_countMutex);
    return s_nTimerCount;
}

bool CMMTimers::StartTimer(CTimerListener* listener, int timerId,
                           std::chrono::milliseconds period) {
    if (isRunning(timerId)) {
        return false;
    }
    {
        const std::lock_guard lock(s_countMutex);
        if (s_nTimerCount >= kMaxTimers) {
            return false;
        }
        // Taken under the same lock as the check, so two owners cannot both get the last slot.
        ++s_nTimerCount;
    }
    try {
        m_timers.emplace(timerId, Ticker::start(listener, timerId, period));
    } catch (const std::system_error&) {
        // No thread, no timer: the slot is given back.
        const std::lock_guard lock(s_countMutex);
        --s_nTimerCount;
        return false;
    }
    return true;
}

void CMMTimers::StopTimer(int timerId) {
    const auto it = m_timers.find(timerId);
    if (it == m_timers.end()) {
        return;
    }
    const std::shared_ptr<Ticker> ticker = it->second;
    m_timers.erase(it);
    ticker->stop();
    const std::lock_guard lock(s_countMutex);
    --s_nTimerCount;
}

void CMMTimers::StopAll() {
    while (!m_timers.empty()) {
        StopTimer(m_timers.begin()->first);
    }
}

}  // namespace velmora::platform
