/*
 * Finds the first day on which a day rule falls due by trying one day after another. Each day is
 * tested against the rule, after conversion to a lunar date where the rule needs one, and the
 * first match is joined with the time of day from stopDate. The date part of stopDate plays no
 * role.
 */
#include "alarmdesk/ical/Occurrence.h"

#include "alarmdesk/calendar/CCalendar.h"
#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/engine/TaskCodes.h"

namespace velmora::ical {

namespace {
// Long enough for 29 February and for the lunar 30th of a rare month.
constexpr int kSearchDays = 8 * 366;
}  // namespace

WallTime firstOccurrence(const TaskRow& row, const QDate& from) {
    const DayList days = DayList::parse(row.roundDays);
    const bool lunar =
        row.lunar && (row.roundType == TaskCodes::kMonthly || row.roundType == TaskCodes::kYearly);
    const auto matches = [&](const QDate& day) {
        LunarDate moon;
        if (lunar && !CCalendar::SolarToLunar(std::uint16_t(day.year()), std::uint16_t(day.month()),
                                              std::uint16_t(day.day()), moon)) {
            return false;
        }
        switch (row.roundType) {
            case TaskCodes::kDaily:
                return true;
            // Qt numbers Monday 1 to Sunday 7, so Sunday gives 7 % 7 + 1 = 1 and Saturday 6 % 7 +
            // 1 = 7.
            case TaskCodes::kWeekly:
                // Stored days count from Sunday = 1.
                return days.contains(day.dayOfWeek() % 7 + 1);
            case TaskCodes::kMonthly:
                return days.contains(lunar ? moon.day : day.day());
            case TaskCodes::kYearly:
                return lunar ? moon.month == row.everyMonth && moon.day == row.everyDay
                             : day.month() == row.everyMonth && day.day() == row.everyDay;
            default:
                return false;
        }
    };
    const WallTime::Parts time = row.stopDate.parts();
    // From 1 March 2096 the next 29 February is in 2104, 2920 days on and inside the 2928 tried.
    for (int i = 0; i < kSearchDays; ++i) {
        const QDate day = from.addDays(i);
        if (!day.isValid() || day.year() > 9999) {
            break;
        }
        // Skips instead of stopping, because a start before the tables may still reach them later.
        if (lunar && (day.year() < CCalendar::kFirstYear || day.year() > CCalendar::kLastYear)) {
            continue;
        }
        if (matches(day)) {
            return WallTime::fromParts(day.year(), day.month(), day.day(), time.hour, time.minute,
                                       time.second);
        }
    }
    return {};
}

}  // namespace velmora::ical
