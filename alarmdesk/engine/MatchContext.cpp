/*
 * Converts a solar date to its lunar date, with an all-zero result standing for failure.
 */
#include "alarmdesk/engine/MatchContext.h"

LunarDate MatchContext::lunarDateOf(const WallTime& date) {
    LunarDate lunar;
    const WallTime::Parts p = date.parts();
    // The year is checked before the casts, which would wrap a negative value.
    if (p.year < CCalendar::kFirstYear || p.year > CCalendar::kLastYear + 1 ||
        !CCalendar::SolarToLunar(std::uint16_t(p.year), std::uint16_t(p.month),
                                 std::uint16_t(p.day), lunar)) {
        return {};
    }
    return lunar;
}
