// The countdown and stopwatch tabs: the UI thread's work for one second's
// refresh of 1,000 running countdowns (queued reports handled, rows rewritten
// and the visible ones painted), and the stopwatch's reading against
// steady_clock after a long run, alone and with every core kept busy.
//
// The stopwatch runs take their length in seconds (60 by default; the
// 600-second run is the 10-minute figure and takes that long).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CTimerDlg.h"
#include "bench/support/QtBenchMain.h"
#include "shared/controls/CListCtrlCn.h"

namespace {

constexpr int kCountdowns = 1000;

void fillCountdowns(ClockStore& store) {
    QSqlDatabase db = store.connection();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("insert into Clocks (clock_name, clock_type, round_type, state, "
                       "start_time, stop_date) values (?, 5, 0, 0, ?, ?)"));
    for (int i = 0; i < kCountdowns; ++i) {
        q.addBindValue(QStringLiteral("倒计时%1").arg(i));
        q.addBindValue(QStringLiteral("2024-01-01 00:00:00"));
        // Ends spread over the next days, none within the benchmark's run.
        q.addBindValue(QDateTime(QDate(2024, 1, 2), QTime(0, 0))
                           .addSecs(qint64(i) * 97)
                           .toString(u"yyyy-MM-dd HH:mm:ss"));
        q.exec();
    }
    db.commit();
}

void processUntilIdle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// One second: the scheduler's pass (on a thread of its own, as in the
// program) reports every countdown; then the UI thread's handling is timed.
void BM_CountdownRefresh1000(benchmark::State& state) {
    QTemporaryDir dir;
    ManualClock clock(QDateTime(QDate(2024, 1, 1), QTime(8, 0)));
    CClockManager manager(clock);
    if (!manager.Open(dir.path())) {
        state.SkipWithError("cannot open Clocks.db");
        return;
    }
    fillCountdowns(manager.store());
    manager.LoadClocks();
    auto page = std::make_unique<CCountDownDlg>(manager);
    page->resize(600, 270);
    page->show();
    page->LoadAll();
    processUntilIdle();

    std::vector<double> ms;
    for (auto _ : state) {
        clock.advance(1);
        std::thread pass([&] { manager.DueTaskIds(clock.now()); });
        pass.join();
        QElapsedTimer timer;
        timer.start();
        processUntilIdle();
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    // The rows followed the passes: the first one, under a day from its end,
    // has left the full form of the load ("0天...").
    if (page->list()->GetItemText(0, CCountDownDlg::kColumnRemain).startsWith(u"0天")) {
        state.SkipWithError("the rows were not refreshed");
    }
    std::sort(ms.begin(), ms.end());
    state.counters["rows"] = page->list()->GetItemCount();
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["goal_ms"] = 5;
}
BENCHMARK(BM_CountdownRefresh1000)->UseManualTime()->Iterations(60)->Unit(benchmark::kMillisecond);

// Keeps every core busy until stopped.
class Load final {
public:
    explicit Load(bool on) {
        if (!on) {
            return;
        }
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        for (unsigned i = 0; i < cores; ++i) {
            m_threads.emplace_back([this] {
                volatile std::uint64_t x = 0;
                while (!m_stop.load(std::memory_order_relaxed)) {
                    x = x + 1;
                }
            });
        }
    }
    ~Load() {
        m_stop = true;
        for (std::thread& t : m_threads) {
            t.join();
        }
    }
    Q_DISABLE_COPY_MOVE(Load)

private:
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// Start, run with the event loop turning (the reading is shown as it goes),
// pause: the stopwatch's count against steady_clock between the two clicks.
// Ticks are whole 10 ms steps, so up to 10 ms behind is the count's own grain.
void BM_StopwatchAgainstSteadyClock(benchmark::State& state) {
    const int seconds = int(state.range(0));
    const bool loaded = state.range(1) != 0;
    for (auto _ : state) {
        CTimerDlg page;
        page.show();
        Load load(loaded);
        const auto start = std::chrono::steady_clock::now();
        page.OnStartPause();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(seconds)) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        const auto stop = std::chrono::steady_clock::now();  // the click
        page.OnStartPause();
        const double steadyMs = std::chrono::duration<double, std::milli>(stop - start).count();
        const double drift = double(page.elapsedMs()) - steadyMs;
        state.counters["reading_ms"] = double(page.elapsedMs());
        state.counters["steady_ms"] = steadyMs;
        state.counters["drift_ms"] = drift;
        state.counters["drift_ms_per_10min"] = drift / steadyMs * 600'000.0;
        state.counters["shown_matches"] =
            page.display() == CTimerDlg::FormatReading(page.elapsedMs());
        state.counters["goal_ms"] = 20;
    }
}
BENCHMARK(BM_StopwatchAgainstSteadyClock)
    ->Args({60, 0})
    ->Args({60, 1})
    ->Args({600, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

}  // namespace
