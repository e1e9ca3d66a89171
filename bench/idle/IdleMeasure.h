#pragma once

#include <benchmark/benchmark.h>

// Shared by the idle benchmarks of both programs (each links its own, as the
// two programs share no window classes).
namespace velmora::bench {

inline constexpr int kSettleMs = 1500;
inline constexpr int kIdleMs = 10000;

// Runs the event loop for `ms`, sleeping whenever nothing is due.
void runEventsFor(int ms);
// Idles kIdleMs after kSettleMs and reports per second of idling: the UI
// thread's wake-ups (its context switches), the context switches of the whole
// process (every thread, from getrusage: the scheduler's second, and on the
// offscreen platform the raster engine's helper threads while a window
// paints), and the process's share of one core (user + system time).
void measureIdle(benchmark::State& state);
// The program's fonts and texts, sound to SDL's dummy output, and the maker's
// pages pointed at a closed local port; once.
void quietEnvironment();

}  // namespace velmora::bench
