// Loading 100,000 task rows, and one matching pass over 100,000 active tasks.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "bench/support/TaskRows.h"

namespace {

// Also the count BM_MatchPass100k compares with to tell whether the rows are loaded.
constexpr int kRows = 100000;

// Resident-set peak of the process in KiB; resetPeak() starts a new peak.
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // Skips the six characters of "VmHWM:", so a line ending in "20480 kB" gives 20480.
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        // Writing 5 makes the kernel lower the peak to the current resident size; without it an
        // earlier, higher peak would hide the growth of a load.
        refs.write("5");
    }
}

// Pending rows of every kind and rule, all in the future of the clock, so each
// one is scheduled; interval rules count from 2024-01-01.
void fillRows(ClockStore& store) {
    velmora::bench::insertTaskRows(
        store.connection(), kRows,
        [](int i) {
            // Spreads the times over the day: row 1000 gets hour 1000 % 24 = 16, minute 41 % 60 =
            // 41 and second 142 % 60 = 22, so "16:41:22".
            return QStringLiteral("%1:%2:%3")
                .arg(i % 24, 2, 10, QLatin1Char('0'))
                .arg(i / 24 % 60, 2, 10, QLatin1Char('0'))
                .arg(i / 7 % 60, 2, 10, QLatin1Char('0'));
        },
        QStringLiteral("2024-01-01"));
}

// Members are destroyed in reverse order, so the manager goes before the clock it was given and
// before the folder is removed.
struct Fixture {
    QTemporaryDir dir;
    ManualClock clock{QDateTime(QDate(2024, 6, 1), QTime(12, 0))};
    CClockManager manager{clock};
    Fixture() {
        manager.Open(dir.path());
        fillRows(manager.store());
    }
};

Fixture& fixture() {
    // Built on first use and shared by both benchmarks, so the rows are inserted once.
    static Fixture f;
    return f;
}

void BM_LoadClocks100k(benchmark::State& state) {
    Fixture& f = fixture();
    long peakGrowth = 0;
    for (auto _ : state) {
        // Clearing counts towards the measured time, and comes before the peak is reset so that
        // the growth starts from the cleared state.
        f.manager.ClearClocks();
        state.PauseTiming();
        resetPeak();
        const long before = peakKiB();
        state.ResumeTiming();
        f.manager.LoadClocks();
        peakGrowth = std::max(peakGrowth, peakKiB() - before);
    }
    state.counters["tasks"] = double(f.manager.ActiveTasks().size());
    state.counters["peak_growth_MiB"] = double(peakGrowth) / 1024.0;
}
BENCHMARK(BM_LoadClocks100k)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MatchPass100k(benchmark::State& state) {
    Fixture& f = fixture();
    // True when BM_LoadClocks100k was filtered out and nothing has loaded the tasks yet.
    if (f.manager.ActiveTasks().size() != kRows) {
        f.manager.LoadClocks();
    }
    QDateTime now(QDate(2024, 6, 3), QTime(8, 0));
    qint64 due = 0;
    for (auto _ : state) {
        due += f.manager.DueTaskIds(now).size();
        // Each pass asks about the next second, so the due count is an average over different
        // moments.
        now = now.addSecs(1);
    }
    state.counters["tasks"] = double(f.manager.ActiveTasks().size());
    state.counters["due_per_pass"] = double(due) / double(state.iterations());
}
BENCHMARK(BM_MatchPass100k)->Unit(benchmark::kMillisecond);

}  // namespace
