#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

// A date of the Chinese lunar calendar. A leap month carries the number of the
// month it follows; nothing marks it as leap.
struct LunarDate {
    std::uint16_t year = 0;  // Gregorian number of the year the lunar year begins in
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    friend bool operator==(const LunarDate&, const LunarDate&) = default;
};

struct SolarDate {
    std::uint16_t year = 0;
    std::uint16_t month = 0;
    std::uint16_t day = 0;
    friend bool operator==(const SolarDate&, const SolarDate&) = default;
};

enum class LunarToSolarResult {
    Found,        // the output holds the Gregorian date
    NotFound,     // no day in the search window has that lunar date; output unchanged
    BadArgument,  // year before 1900, month outside 1-12 or day outside 1-31
};

// Gregorian <-> lunar conversion for lunar years 1901 to 2050 (plus the end of
// lunar 1900 from 1901-01-01), and the names used in texts. Stateless.
class CCalendar final {
public:
    static constexpr int kFirstYear = 1901;
    static constexpr int kLastYear = 2050;
    // Day numbers covered by the tables: 1901-01-01 .. 2051-02-10.
    static constexpr int kFirstDay = 0;
    static int lastDay();

    // Days from 1901-01-01 (day 0) to the given Gregorian date.
    static int DaysSince1901(std::uint16_t year, std::uint16_t month, std::uint16_t day);

    // False (and `out` unchanged) for a day number outside the tables.
    static bool LunarFromDays(int dayNumber, LunarDate& out);
    static bool SolarToLunar(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                             LunarDate& out);

    // Searches the Gregorian date of a lunar date from 59 days before to 60 days
    // after the Gregorian date with the same numbers; the first match wins, so a
    // leap-month date comes back as the same day of the regular month.
    static LunarToSolarResult LunarToSolar(std::uint16_t lunarYear, std::uint16_t lunarMonth,
                                           std::uint16_t lunarDay, SolarDate& out);

    // Number of the month the year's leap month follows, 0 when none (or the year
    // lies outside the tables).
    static int LeapMonth(int lunarYear);
    // Low 16 bits: days of the month (29/30); high 16 bits: days of the leap month
    // that follows it, or 0. 30 for years up to 1900, 0 for years after 2050 or a
    // month outside 1-12.
    static std::uint32_t LunarMonthDays(int lunarYear, int lunarMonth);
    static int LunarYearDays(int lunarYear);

    static QString YearName(int lunarYear);
    static QString MonthName(int lunarMonth);
    static QString DayName(int lunarDay);

    // Fixed lists of the editors' lunar pickers (item data = position + 1).
    static const QStringList& lunarMonthNames();
    static const QStringList& lunarDayNames();
};
