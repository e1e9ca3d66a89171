#include "alarmdesk/calendar/CCalendar.h"

#include <QDate>
#include <algorithm>
#include <array>

namespace {

// Month lengths of lunar years 1901-2050, one word a year: from bit 15 down, a
// set bit is a 30-day month, the leap month's bit right after the month it
// follows. The words of 1914, 1915, 1916, 1920, 1989, 2013 and 2025 are the
// published calendars' (older tables carried wrong bits for those years).
constexpr std::array<std::uint16_t, 150> kLunarMonthBits = {
    0x4AE0, 0xA570, 0x5268, 0xD260, 0xD950, 0x6AA8, 0x56A0, 0x9AD0, 0x4AE8, 0x4AE0,  // 1901
    0xA4D8, 0xA4D0, 0xD250, 0xD528, 0xB540, 0xD6A0, 0x96D0, 0x95B0, 0x49B8, 0x4970,  // 1911
    0xA4B0, 0xB258, 0x6A50, 0x6D40, 0xADA8, 0x2B60, 0x9570, 0x4978, 0x4970, 0x64B0,  // 1921
    0xD4A0, 0xEA50, 0x6D48, 0x5AD0, 0x2B60, 0x9370, 0x92E0, 0xC968, 0xC950, 0xD4A0,  // 1931
    0xDA50, 0xB550, 0x56A0, 0xAAD8, 0x25D0, 0x92D0, 0xC958, 0xA950, 0xB4A8, 0x6CA0,  // 1941
    0xB550, 0x55A8, 0x4DA0, 0xA5B0, 0x52B8, 0x52B0, 0xA950, 0xE950, 0x6AA0, 0xAD50,  // 1951
    0xAB50, 0x4B60, 0xA570, 0xA570, 0x5260, 0xE930, 0xD950, 0x5AA8, 0x56A0, 0x96D0,  // 1961
    0x4AE8, 0x4AD0, 0xA4D0, 0xD268, 0xD250, 0xD528, 0xB540, 0xB6A0, 0x96D0, 0x95B0,  // 1971
    0x49B0, 0xA4B8, 0xA4B0, 0xB258, 0x6A50, 0x6D40, 0xADA0, 0xAB60, 0x9570, 0x4978,  // 1981
    0x4970, 0x64B0, 0x6A50, 0xEA50, 0x6B28, 0x5AC0, 0xAB60, 0x9368, 0x92E0, 0xC960,  // 1991
    0xD4A8, 0xD4A0, 0xDA50, 0x5AA8, 0x56A0, 0xAAD8, 0x25D0, 0x92D0, 0xC958, 0xA950,  // 2001
    0xB4A0, 0xB550, 0xAD50, 0x55A8, 0x4BA0, 0xA5B0, 0x52B8, 0x52B0, 0xA930, 0x74A8,  // 2011
    0x6AA0, 0xAD50, 0x4DA8, 0x4B60, 0xA570, 0xA4E0, 0xD260, 0xE930, 0xD530, 0x5AA0,  // 2021
    0x6B50, 0x96D0, 0x4AE8, 0x4AD0, 0xA4D0, 0xD258, 0xD250, 0xD520, 0xDAA0, 0xB5A0,  // 2031
    0x56D0, 0x4AD8, 0x49B0, 0xA4B8, 0xA4B0, 0xAA50, 0xB528, 0x6D20, 0xADA0, 0x55B0,  // 2041
};

// Leap months, two years a byte: high nibble for (year - 1901) even, low for odd.
constexpr std::array<std::uint8_t, 75> kLunarLeapMonths = {
    0x00, 0x50, 0x04, 0x00, 0x20, 0x60, 0x05, 0x00, 0x20, 0x70, 0x05, 0x00, 0x40, 0x02, 0x06,
    0x00, 0x50, 0x03, 0x07, 0x00, 0x60, 0x04, 0x00, 0x20, 0x70, 0x05, 0x00, 0x30, 0x80, 0x06,
    0x00, 0x40, 0x03, 0x07, 0x00, 0x50, 0x04, 0x08, 0x00, 0x60, 0x04, 0x0A, 0x00, 0x60, 0x05,
    0x00, 0x30, 0x80, 0x05, 0x00, 0x40, 0x02, 0x07, 0x00, 0x50, 0x04, 0x09, 0x00, 0x60, 0x04,
    0x00, 0x20, 0x60, 0x05, 0x00, 0x30, 0xB0, 0x06, 0x00, 0x50, 0x02, 0x07, 0x00, 0x50, 0x03,
};

constexpr std::array<int, 12> kDaysBeforeMonth = {0,   31,  59,  90,  120, 151,
                                                  181, 212, 243, 273, 304, 334};

bool inTables(int lunarYear) {
    return lunarYear >= CCalendar::kFirstYear && lunarYear <= CCalendar::kLastYear;
}

// Floor division, so that the formula stays a plain day count for year 0.
int floorDiv(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The first day of lunar 1901 (1901-02-19) is day 49.
constexpr int kLunar1901NewYearDay = 49;

// Day numbers of the lunar new years 1901..2051, summed once from the tables.
const std::array<int, 151>& newYearDays() {
    static const std::array<int, 151> days = [] {
        std::array<int, 151> result{};
        result[0] = kLunar1901NewYearDay;
        for (int i = 1; i < 151; ++i) {
            result[i] = result[i - 1] + CCalendar::LunarYearDays(CCalendar::kFirstYear + i - 1);
        }
        return result;
    }();
    return days;
}

// Day numbers of the regular month and of the leap month with the given
// numbers; -1 where the month has no such day.
struct LunarDayNumbers {
    int regular = -1;
    int leap = -1;
};

LunarDayNumbers dayNumbersOf(int year, int month, int day) {
    LunarDayNumbers result;
    if (year == 1900) {
        // The tail of lunar 1900 before the tables start: 11-11 .. 12-30.
        if (month == 11 && day >= 11 && day <= 29) {
            result.regular = day - 11;
        } else if (month == 12 && day >= 1 && day <= 30) {
            result.regular = day + 18;
        }
        return result;
    }
    if (year < CCalendar::kFirstYear || year > CCalendar::kLastYear) {
        return result;
    }
    int n = newYearDays()[year - CCalendar::kFirstYear];
    for (int m = 1; m < month; ++m) {
        const std::uint32_t days = CCalendar::LunarMonthDays(year, m);
        n += static_cast<int>((days & 0xFFFF) + (days >> 16));
    }
    const std::uint32_t days = CCalendar::LunarMonthDays(year, month);
    const int regularDays = static_cast<int>(days & 0xFFFF);
    const int leapDays = static_cast<int>(days >> 16);
    if (day <= regularDays) {
        result.regular = n + day - 1;
    }
    if (day <= leapDays) {
        result.leap = n + regularDays + day - 1;
    }
    return result;
}

}  // namespace

int CCalendar::DaysSince1901(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    const int y = year;
    const int m = month >= 1 && month <= 12 ? month : 1;
    const bool leapYear = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return 365 * y + floorDiv(y - 1, 4) - floorDiv(y - 1, 100) + floorDiv(y - 1, 400) +
           kDaysBeforeMonth[m - 1] + day + (leapYear && m >= 3 ? 1 : 0) - 694326;
}

int CCalendar::lastDay() {
    static const int last = DaysSince1901(2051, 2, 10);
    return last;
}

int CCalendar::LeapMonth(int lunarYear) {
    if (!inTables(lunarYear)) {
        return 0;
    }
    const int index = lunarYear - kFirstYear;
    const std::uint8_t both = kLunarLeapMonths[index / 2];
    return index % 2 == 0 ? both >> 4 : both & 0x0F;
}

std::uint32_t CCalendar::LunarMonthDays(int lunarYear, int lunarMonth) {
    if (lunarYear <= 1900) {
        return 30;
    }
    if (!inTables(lunarYear) || lunarMonth < 1 || lunarMonth > 12) {
        return 0;
    }
    const std::uint16_t mask = kLunarMonthBits[lunarYear - kFirstYear];
    const int leap = LeapMonth(lunarYear);
    int bit = 16 - lunarMonth;
    if (leap > 0 && lunarMonth > leap) {
        --bit;
    }
    const std::uint32_t monthDays = (mask >> bit) & 1 ? 30 : 29;
    std::uint32_t leapDays = 0;
    if (lunarMonth == leap) {
        leapDays = (mask >> (bit - 1)) & 1 ? 30 : 29;
    }
    return (leapDays << 16) | monthDays;
}

int CCalendar::LunarYearDays(int lunarYear) {
    int total = 0;
    for (int m = 1; m <= 12; ++m) {
        const std::uint32_t days = LunarMonthDays(lunarYear, m);
        total += static_cast<int>((days & 0xFFFF) + (days >> 16));
    }
    return total;
}

bool CCalendar::LunarFromDays(int dayNumber, LunarDate& out) {
    if (dayNumber < kFirstDay || dayNumber > lastDay()) {
        return false;
    }
    if (dayNumber < kLunar1901NewYearDay) {
        // 1901-01-01 .. 1901-02-18 close lunar 1900: 11-11 .. 12-30.
        out.year = 1900;
        if (dayNumber > 18) {
            out.month = 12;
            out.day = static_cast<std::uint16_t>(dayNumber - 18);
        } else {
            out.month = 11;
            out.day = static_cast<std::uint16_t>(dayNumber + 11);
        }
        return true;
    }
    // lastDay() is the final day of lunar 2050, so the year found is in the tables.
    const auto& starts = newYearDays();
    const auto next = std::upper_bound(starts.begin(), starts.end(), dayNumber);
    const int year = kFirstYear + static_cast<int>(next - starts.begin()) - 1;
    int n = dayNumber - starts[year - kFirstYear];
    int month = 1;
    for (;;) {
        const std::uint32_t days = LunarMonthDays(year, month);
        const int regular = static_cast<int>(days & 0xFFFF);
        if (n < regular) {
            break;
        }
        n -= regular;
        const int leapDays = static_cast<int>(days >> 16);
        if (leapDays > 0) {
            if (n < leapDays) {
                break;  // inside the leap month, which keeps the month's number
            }
            n -= leapDays;
        }
        ++month;
    }
    out.year = static_cast<std::uint16_t>(year);
    out.month = static_cast<std::uint16_t>(month);
    out.day = static_cast<std::uint16_t>(n + 1);
    return true;
}

bool CCalendar::SolarToLunar(std::uint16_t year, std::uint16_t month, std::uint16_t day,
                             LunarDate& out) {
    if (month < 1 || month > 12 || day < 1 || day > 31) {
        return false;
    }
    return LunarFromDays(DaysSince1901(year, month, day), out);
}

LunarToSolarResult CCalendar::LunarToSolar(std::uint16_t lunarYear, std::uint16_t lunarMonth,
                                           std::uint16_t lunarDay, SolarDate& out) {
    if (lunarYear < 1900 || lunarMonth < 1 || lunarMonth > 12 || lunarDay < 1 || lunarDay > 31) {
        return LunarToSolarResult::BadArgument;
    }
    // The Gregorian date with the same numbers; a day past the month's end rolls
    // over into the next month, as the C library's date normalisation does.
    const QDate sameNumbers = QDate(lunarYear, lunarMonth, 1).addDays(lunarDay - 1);
    const QDate dayZero(1901, 1, 1);
    const qint64 windowFirst = dayZero.daysTo(sameNumbers) - 59;
    const qint64 windowLast = windowFirst + 119;
    // At most two days carry the lunar date: the regular month's and the leap
    // month's. Scanning the window day by day would find the earlier one first.
    const LunarDayNumbers candidates = dayNumbersOf(lunarYear, lunarMonth, lunarDay);
    for (const int n : {candidates.regular, candidates.leap}) {
        if (n >= 0 && n >= windowFirst && n <= windowLast) {
            const QDate found = dayZero.addDays(n);
            out = SolarDate{static_cast<std::uint16_t>(found.year()),
                            static_cast<std::uint16_t>(found.month()),
                            static_cast<std::uint16_t>(found.day())};
            return LunarToSolarResult::Found;
        }
    }
    return LunarToSolarResult::NotFound;
}
