/*
 * Times CCalendar's solar-to-lunar and lunar-to-solar conversions, one call an iteration. Both
 * loops vary the input date from round to round and pass the return value and the filled struct to
 * DoNotOptimize, so that the conversion cannot be optimized away.
 */
#include <benchmark/benchmark.h>

#include <QDate>

#include "alarmdesk/calendar/CCalendar.h"

namespace {

// Walks the whole range of the tables so every year's loop length is sampled.
void BM_SolarToLunar(benchmark::State& state) {
    int day = 0;
    const int last = CCalendar::lastDay();
    const QDate origin(1901, 1, 1);
    for (auto _ : state) {
        const QDate date = origin.addDays(day);
        LunarDate lunar;
        benchmark::DoNotOptimize(CCalendar::SolarToLunar(static_cast<std::uint16_t>(date.year()),
                                                         static_cast<std::uint16_t>(date.month()),
                                                         static_cast<std::uint16_t>(date.day()),
                                                         lunar));
        benchmark::DoNotOptimize(lunar);
        // The modulus keeps day within 0..last, so the date never runs past the last day the
        // calendar covers.
        day = (day + 97) % (last + 1);
    }
}
BENCHMARK(BM_SolarToLunar);

void BM_LunarToSolar(benchmark::State& state) {
    int i = 0;
    for (auto _ : state) {
        // Gives years 1901 to 2050, months 1 to 12 and days 1 to 29; i = 150 gives 1901, month 7,
        // day 6.
        const auto year = static_cast<std::uint16_t>(1901 + i % 150);
        const auto month = static_cast<std::uint16_t>(1 + i % 12);
        const auto day = static_cast<std::uint16_t>(1 + i % 29);
        SolarDate solar;
        benchmark::DoNotOptimize(CCalendar::LunarToSolar(year, month, day, solar));
        benchmark::DoNotOptimize(solar);
        ++i;
    }
}
BENCHMARK(BM_LunarToSolar);

}  // namespace

BENCHMARK_MAIN();
