#pragma once

#include <QDateTime>

#include "alarmdesk/store/WallTime.h"

// Where the engine reads "now": the current local time in whole seconds.
// SystemClock reads the computer's clock; ManualClock is set by hand (tests,
// simulations).
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    WallTime wallNow() const { return WallTime::fromDateTime(now()); }
};
