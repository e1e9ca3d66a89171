#pragma once

#include <optional>

#include "alarmdesk/store/WallTime.h"

class CBaseClock;

// When an active task next falls due after `now`: the second a scheduler pass
// would fire it (a warned power-off's warning, a postponement included).
// Nothing when it never will within the next eight years (a rule on a day that
// does not come, a one-time moment already passed).
std::optional<WallTime> nextDueOf(const CBaseClock& task, const WallTime& now);
