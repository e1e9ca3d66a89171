#pragma once

#include "alarmdesk/calendar/CCalendar.h"
#include "alarmdesk/store/WallTime.h"

// What one matching pass compares the tasks with.
struct MatchContext {
    WallTime now;              // the second being evaluated
    WallTime::Parts nowParts;  // its parts, taken apart once per pass
    WallTime current;          // the clock's reading when the pass began (last-fire moments)
    LunarDate lunarToday;      // today's lunar date; all zero when outside the tables

    // Lunar date of `date`, or all zero when the tables do not cover it.
    static LunarDate lunarDateOf(const WallTime& date);
    static MatchContext make(const WallTime& now, const WallTime& current,
                             const LunarDate& lunarToday) {
        return {now, now.parts(), current, lunarToday};
    }
};
