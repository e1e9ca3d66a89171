#pragma once

#include <optional>

#include "alarmdesk/store/WallTime.h"

class CBaseClock;

// When an active task next falls due after `now`: the second a scheduler pass
// would fire it (a warned power-off's warning, a postponement included).
// Nothing when a one-time moment has passed, or a rule does not fall due within
// the next eight years (a day that does not come).
std::optional<WallTime> nextDueOf(const CBaseClock& task, const WallTime& now);
