#pragma once

namespace velmora::platform {

// Receives the expiries of the periodic timers of CMMTimers. OnTimer runs on
// the timer's own thread, never on the UI thread: a listener that changes a
// window posts the change to the window's thread and must not block on the
// thread that stops the timer.
class CTimerListener {
public:
    virtual ~CTimerListener() = default;
    virtual void OnTimer(int timerId) = 0;
};

}  // namespace velmora::platform
