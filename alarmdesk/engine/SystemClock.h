#pragma once

#include "alarmdesk/engine/Clock.h"

// The computer's clock, local time, milliseconds dropped.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
    // One shared instance for the program.
    static const SystemClock& instance();
};
