#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "shared/platform/CTimeAgent.h"

using namespace std::chrono;
using velmora::platform::CTimeAgent;

namespace {

constexpr int kTicks = 6000;  // one minute of the stopwatch's 10 ms count

// Counts ticks like the stopwatch and notes when each one arrived.
class StopwatchProbe final : public CTimeAgent {
public:
    ~StopwatchProbe() override { StopTimer(); }

    void OnTimer(int) override {
        const auto now = steady_clock::now();
        m_arrivals.push_back(now);
        if (++m_ticks == kTicks) {
            const std::lock_guard lock(m_mutex);
            m_done = true;
            m_doneCv.notify_all();
        }
    }

    void waitDone() {
        std::unique_lock lock(m_mutex);
        m_doneCv.wait(lock, [this] { return m_done; });
    }

    std::vector<steady_clock::time_point> m_arrivals;
    std::atomic<int> m_ticks{0};

private:
    std::mutex m_mutex;
    std::condition_variable m_doneCv;
    bool m_done = false;
};

// Elapsed time of 6,000 counted 10 ms ticks against steady_clock: the
// stopwatch shows ticks × 10 ms, so any difference is what it would be wrong by
// (drift_ms: at the 6,000th tick, which is that tick's wake-up delay).
void BM_StopwatchDrift(benchmark::State& state) {
    for (auto _ : state) {
        StopwatchProbe probe;
        probe.m_arrivals.reserve(kTicks + 16);
        const auto start = steady_clock::now();
        probe.StartTimer();
        probe.waitDone();
        probe.StopTimer();

        const auto elapsed = probe.m_arrivals[kTicks - 1] - start;
        const double driftMs = duration<double, std::milli>(elapsed - kTicks * 10ms).count();
        std::vector<double> lateness;
        lateness.reserve(kTicks);
        for (int i = 0; i < kTicks; ++i) {
            lateness.push_back(
                duration<double, std::milli>(probe.m_arrivals[i] - (start + (i + 1) * 10ms))
                    .count());
        }
        // Accumulated drift: how much later the last ticks arrive than the first
        // ones (medians of 500, so single late wake-ups do not count).
        auto median = [](std::vector<double> part) {
            std::nth_element(part.begin(), part.begin() + long(part.size() / 2), part.end());
            return part[part.size() / 2];
        };
        state.counters["accumulated_drift_ms"] = median({lateness.end() - 500, lateness.end()}) -
                                                 median({lateness.begin(), lateness.begin() + 500});
        std::sort(lateness.begin(), lateness.end());
        state.counters["drift_ms"] = driftMs;
        state.counters["tick_late_p50_ms"] = lateness[kTicks / 2];
        state.counters["tick_late_p99_ms"] = lateness[kTicks * 99 / 100];
        state.counters["tick_late_max_ms"] = lateness.back();
    }
}
BENCHMARK(BM_StopwatchDrift)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
