#pragma once

#include <atomic>
#include <chrono>

#include "shared/platform/CMMTimers.h"
#include "shared/platform/CTimerListener.h"

namespace velmora::platform {

// A listener that owns the timer it listens to: the base of the stopwatch,
// which counts its 10 ms ticks in m_nElapsedMs.
class CTimeAgent : public CTimerListener {
    Q_DISABLE_COPY_MOVE(CTimeAgent)

public:
    static constexpr int kTimerId = 4024;
    static constexpr std::chrono::milliseconds kPeriod{10};

    CTimeAgent() = default;
    // Stops the timer. A derived class whose OnTimer uses its own members stops
    // it in its own destructor, before those members go away.
    ~CTimeAgent() override;

    void OnTimer(int timerId) override;

    // Starts the 10 ms timer 4024 with this agent as its listener.
    bool StartTimer();
    void StopTimer();
    bool isRunning() const { return m_timers.isRunning(kTimerId); }

protected:
    CMMTimers m_timers;
    // Milliseconds counted by the derived class's OnTimer; read by other threads.
    std::atomic<qint64> m_nElapsedMs{0};
};

}  // namespace velmora::platform
