/*
 * Checks the conversion between Gregorian and Chinese lunar dates against known dates, against
 * QDate and against itself. Gregorian days from 1901-01-01 to 2051-02-10 convert, which covers the
 * end of lunar year 1900 and all of 1901 to 2050. A LunarDate carries no leap flag, so a day of a
 * leap month equals the same day of the regular month, and the way back yields the earlier one.
 * Refused input leaves the output argument untouched, which the tests check by presetting it.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <map>
#include <tuple>

#include "alarmdesk/calendar/CCalendar.h"

namespace {

LunarDate toLunar(int y, int m, int d) {
    LunarDate out;
    EXPECT_TRUE(CCalendar::SolarToLunar(static_cast<std::uint16_t>(y),
                                        static_cast<std::uint16_t>(m),
                                        static_cast<std::uint16_t>(d), out))
        << y << "-" << m << "-" << d;
    return out;
}

LunarDate lunar(int y, int m, int d) {
    return LunarDate{static_cast<std::uint16_t>(y), static_cast<std::uint16_t>(m),
                     static_cast<std::uint16_t>(d)};
}

QDate toQDate(const SolarDate& s) {
    return QDate(s.year, s.month, s.day);
}

}  // namespace

TEST(CCalendar, DayNumbersCountFrom1901) {
    EXPECT_EQ(CCalendar::DaysSince1901(1901, 1, 1), 0);
    // The count is zero-based: 31 days of January and 18 of February lie before 19 February, which
    // gives 49.
    EXPECT_EQ(CCalendar::DaysSince1901(1901, 2, 19), 49);
    EXPECT_EQ(CCalendar::DaysSince1901(2051, 2, 10), QDate(1901, 1, 1).daysTo(QDate(2051, 2, 10)));
    EXPECT_EQ(CCalendar::DaysSince1901(2000, 3, 1), QDate(1901, 1, 1).daysTo(QDate(2000, 3, 1)));
    // Dates before the base count negative, here -306. 1900 has no 29 February while 2000 has one,
    // so both sides of the century rule are covered.
    EXPECT_EQ(CCalendar::DaysSince1901(1900, 3, 1), QDate(1901, 1, 1).daysTo(QDate(1900, 3, 1)));
}

TEST(CCalendar, SolarToLunarKnownDates) {
    struct Case {
        int y, m, d;
        LunarDate expected;
    };
    // The days before 1901-02-19 belong to lunar 1900. 1901-01-01 is day 11 of month 11, so 18
    // days later, on 01-19, that month reaches day 29, and 01-20 opens month 12. The two rows for
    // 2020 give the same lunar date, one from the regular fourth month and one from the leap
    // month.
    const Case cases[] = {
        {1901, 2, 19, lunar(1901, 1, 1)},   {2024, 2, 10, lunar(2024, 1, 1)},
        {1901, 1, 1, lunar(1900, 11, 11)},  {1901, 2, 18, lunar(1900, 12, 30)},
        {1901, 1, 19, lunar(1900, 11, 29)}, {1901, 1, 20, lunar(1900, 12, 1)},
        {2020, 5, 23, lunar(2020, 4, 1)},  // first day of the leap fourth month
        {2020, 4, 23, lunar(2020, 4, 1)},   {2033, 12, 22, lunar(2033, 11, 1)},
        {2051, 2, 10, lunar(2050, 12, 29)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toLunar(c.y, c.m, c.d), c.expected) << c.y << "-" << c.m << "-" << c.d;
    }
}

TEST(CCalendar, CorrectedYearsMatchPublishedNewYears) {
    // Lunar new year dates of the corrected years and their neighbours.
    const std::tuple<int, int, int> newYears[] = {
        {1914, 1, 26}, {1915, 2, 14}, {1916, 2, 3},  {1917, 1, 23}, {1920, 2, 20},
        {1921, 2, 8},  {1989, 2, 6},  {1990, 1, 27}, {2013, 2, 10}, {2014, 1, 31},
        {2025, 1, 29}, {2026, 2, 17}, {2020, 1, 25}, {2021, 2, 12},
    };
    for (const auto& [y, m, d] : newYears) {
        EXPECT_EQ(toLunar(y, m, d), lunar(y, 1, 1)) << y;
        // The day before a new year must fall in month 12, whatever the length of that month.
        EXPECT_EQ(toLunar(QDate(y, m, d).addDays(-1).year(), QDate(y, m, d).addDays(-1).month(),
                          QDate(y, m, d).addDays(-1).day())
                      .month,
                  12)
            << y;
    }
}

TEST(CCalendar, MonthAndYearLengths) {
    // The leap month shares its number with the regular one, so both lengths come in one value:
    // the leap month in the high 16 bits, the regular month in the low 16. In 2020 the regular
    // fourth month has 30 days and the leap one 29.
    EXPECT_EQ(CCalendar::LunarMonthDays(2020, 4), (29u << 16) | 30u);
    EXPECT_EQ(CCalendar::LunarMonthDays(2020, 5), 30u);
    // The leap month makes thirteen months and 384 days, against 354 for the twelve months of
    // 2021.
    EXPECT_EQ(CCalendar::LunarYearDays(2020), 384);
    EXPECT_EQ(CCalendar::LunarYearDays(2021), 354);
    EXPECT_EQ(CCalendar::LeapMonth(2020), 4);
    EXPECT_EQ(CCalendar::LeapMonth(2033), 11);
    EXPECT_EQ(CCalendar::LeapMonth(2021), 0);
    EXPECT_EQ(CCalendar::LunarMonthDays(1900, 12), 30u);
}

TEST(CCalendar, YearDaysEqualTheGapBetweenNewYears) {
    SolarDate previous;
    ASSERT_EQ(CCalendar::LunarToSolar(1901, 1, 1, previous), LunarToSolarResult::Found);
    for (int year = 1902; year <= 2050; ++year) {
        SolarDate newYear;
        ASSERT_EQ(CCalendar::LunarToSolar(static_cast<std::uint16_t>(year), 1, 1, newYear),
                  LunarToSolarResult::Found);
        EXPECT_EQ(toQDate(previous).daysTo(toQDate(newYear)), CCalendar::LunarYearDays(year - 1))
            << year - 1;
        previous = newYear;
    }
    // No new year after 2050 can be looked up, so the last gap is closed with 2051-02-11, the day
    // after the last one that converts.
    EXPECT_EQ(toQDate(previous).daysTo(QDate(2051, 2, 11)), CCalendar::LunarYearDays(2050));
}

TEST(CCalendar, RoundTripEveryDayOfTheTables) {
    // The search returns the first day in its window with the lunar date, so a
    // leap-month day comes back as the same day of the regular month.
    const QDate first(1901, 2, 19);
    const QDate last(2051, 2, 10);
    std::map<std::tuple<int, int, int>, QDate> firstOccurrence;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const LunarDate l = toLunar(day.year(), day.month(), day.day());
        // try_emplace keeps an entry that is already there, so the map holds the earliest
        // Gregorian day of each lunar date.
        firstOccurrence.try_emplace({l.year, l.month, l.day}, day);
    }
    int leapDays = 0;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        const LunarDate l = toLunar(day.year(), day.month(), day.day());
        const QDate expected = firstOccurrence.at({l.year, l.month, l.day});
        // Adds 1 for each day whose lunar date has already occurred, that is, for a day of a leap
        // month.
        leapDays += expected != day;
        SolarDate back{1, 1, 1};
        const LunarToSolarResult result = CCalendar::LunarToSolar(l.year, l.month, l.day, back);
        // The Gregorian date with the same numbers as the lunar one, from which the distance is
        // measured. Adding days to the first of the month rolls over where QDate would be invalid:
        // lunar 2-30 becomes 1 or 2 March. Up to 60 days after it the search must succeed, beyond
        // that it must report NotFound.
        const QDate sameNumbers = QDate(l.year, l.month, 1).addDays(l.day - 1);
        if (sameNumbers.daysTo(expected) > 60) {
            // A leap month's day 30 whose regular month has 29 days can lie beyond
            // the search window.
            EXPECT_EQ(result, LunarToSolarResult::NotFound)
                << day.toString(Qt::ISODate).toStdString();
            continue;
        }
        ASSERT_EQ(result, LunarToSolarResult::Found) << day.toString(Qt::ISODate).toStdString();
        ASSERT_EQ(toQDate(back), expected) << day.toString(Qt::ISODate).toStdString();
    }
    // Without leap months the comparison above would hold trivially. 150 lunar years have about 55
    // of them, or some 1600 days, so 1000 is a loose lower bound.
    EXPECT_GT(leapDays, 1000);
}

TEST(CCalendar, LunarToSolarLeapMonthAndMissingDays) {
    SolarDate out;
    ASSERT_EQ(CCalendar::LunarToSolar(2020, 4, 1, out), LunarToSolarResult::Found);
    // 2020-05-23 has the same lunar date, but the earlier day wins.
    EXPECT_EQ(out, (SolarDate{2020, 4, 23}));

    // Lunar 2021-1 has 29 days: day 30 is nowhere and the output stays as set.
    ASSERT_EQ(CCalendar::LunarMonthDays(2021, 1) & 0xFFFF, 29u);
    out = SolarDate{7, 7, 7};
    EXPECT_EQ(CCalendar::LunarToSolar(2021, 1, 30, out), LunarToSolarResult::NotFound);
    EXPECT_EQ(out, (SolarDate{7, 7, 7}));

    // Day 30 of a second month starts from a rolled-over Gregorian date.
    ASSERT_EQ(CCalendar::LunarMonthDays(2023, 2) & 0xFFFF, 30u);
    ASSERT_EQ(CCalendar::LunarToSolar(2023, 2, 30, out), LunarToSolarResult::Found);
    EXPECT_EQ(toLunar(out.year, out.month, out.day), lunar(2023, 2, 30));

    // The earliest lunar date that can be found; it maps to the first day SolarToLunar accepts.
    ASSERT_EQ(CCalendar::LunarToSolar(1900, 11, 11, out), LunarToSolarResult::Found);
    EXPECT_EQ(out, (SolarDate{1901, 1, 1}));
}

TEST(CCalendar, OutOfRangeInputNeverCrashesOrReadsPastTheTables) {
    SolarDate out{9, 9, 9};
    struct Bad {
        int y, m, d;
    };
    for (const Bad b : {Bad{1899, 1, 1},
                        {2000, 0, 1},
                        {2000, 13, 1},
                        {2000, 1, 0},
                        {2000, 1, 32},
                        {0, 0, 0},
                        {65535, 65535, 65535}}) {
        EXPECT_EQ(CCalendar::LunarToSolar(static_cast<std::uint16_t>(b.y),
                                          static_cast<std::uint16_t>(b.m),
                                          static_cast<std::uint16_t>(b.d), out),
                  LunarToSolarResult::BadArgument);
    }
    // Month and day are plausible here, so a year past the tables is NotFound and not BadArgument.
    EXPECT_EQ(CCalendar::LunarToSolar(2051, 1, 1, out), LunarToSolarResult::NotFound);
    EXPECT_EQ(CCalendar::LunarToSolar(65535, 12, 31, out), LunarToSolarResult::NotFound);
    EXPECT_EQ(out, (SolarDate{9, 9, 9}));

    LunarDate l{1, 2, 3};
    EXPECT_FALSE(CCalendar::SolarToLunar(1900, 12, 31, l));
    EXPECT_FALSE(CCalendar::SolarToLunar(2051, 2, 11, l));
    EXPECT_FALSE(CCalendar::SolarToLunar(65535, 65535, 65535, l));
    EXPECT_FALSE(CCalendar::SolarToLunar(0, 0, 0, l));
    EXPECT_FALSE(CCalendar::LunarFromDays(-1, l));
    EXPECT_FALSE(CCalendar::LunarFromDays(1 << 30, l));
    EXPECT_EQ(l, (LunarDate{1, 2, 3}));

    // 0 is also the answer for a year without a leap month, such as 2021, so callers cannot tell
    // from it that a year is out of range.
    for (int year : {-5, 0, 1900, 2051, 65535}) {
        EXPECT_EQ(CCalendar::LeapMonth(year), 0);
    }
    EXPECT_EQ(CCalendar::LunarMonthDays(2051, 1), 0u);
    EXPECT_EQ(CCalendar::LunarMonthDays(2000, 0), 0u);
    EXPECT_EQ(CCalendar::LunarMonthDays(2000, 13), 0u);
    EXPECT_EQ(CCalendar::LunarYearDays(2051), 0);
}
