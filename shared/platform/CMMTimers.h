#pragma once

#include <QtGlobal>
#include <chrono>
#include <map>
#include <memory>

namespace velmora::platform {

class CTimerListener;

// The running periodic timers of one owner. Each timer has a thread that
// sleeps to absolute deadlines (start + n × period), so the number of expiries
// always matches the time elapsed: a late wake-up is made up at once instead
// of shifting every later tick. At most five timers run in the process.
class CMMTimers {
    Q_DISABLE_COPY_MOVE(CMMTimers)

public:
    static constexpr int kMaxTimers = 5;

    CMMTimers() = default;
    // Stops every timer before the owner's memory goes away.
    virtual ~CMMTimers();

    // Starts the periodic timer `timerId` whose expiries go to `listener`.
    // Refused (false) when five timers already run in the process or when this
    // owner already runs a timer of that id.
    bool StartTimer(CTimerListener* listener, int timerId, std::chrono::milliseconds period);

    // Stops the timer of that id, if it runs. When it returns, no expiry of the
    // timer is delivered any more (unless called from that timer's own OnTimer,
    // which then is the last one).
    void StopTimer(int timerId);
    void StopAll();

    bool isRunning(int timerId) const { return m_timers.count(timerId) != 0; }
    int count() const { return static_cast<int>(m_timers.size()); }

    // Timers running in the whole process.
    static int timerCount();

private:
    class Ticker;

    std::map<int, std::shared_ptr<Ticker>> m_timers;
};

}  // namespace velmora::platform
