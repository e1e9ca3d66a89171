// From a write by another process to the task scheduled in the running copy:
// a task list manager holding N tasks with the program's change watcher (on
// the second ticker and the database log's changes); the sqlite3 shell inserts
// one row at a random moment within the second; the time runs from the
// shell's start to the new task in the manager's active list (its taskAdded),
// so it includes the shell's own start and commit (writer_*: from its start to
// its exit, noticed later than the commit). Goal: p99 at most 1 s.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <vector>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/StoreChangeWatcher.h"
#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/store/ClockStore.h"
#include "bench/support/TaskRows.h"

namespace {

constexpr int kWaitMs = 10000;

// Runs the event loop (sleeping between events, so the program under test has
// the core) until `quit` is called or `ms` have passed.
void runLoop(QEventLoop& loop, int ms) {
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void BM_OtherProcessWriteToScheduled(benchmark::State& state) {
    if (QStandardPaths::findExecutable(QStringLiteral("sqlite3")).isEmpty()) {
        state.SkipWithError("the sqlite3 shell is not installed");
        return;
    }
    QTemporaryDir dir(QStringLiteral("./bench-writer-XXXXXX"));  // on the disk under test
    {
        ClockStore store;
        store.OpenDatabase(dir.path());
        velmora::bench::insertTaskRows(
            store.connection(), int(state.range(0)),
            [](int i) {
                return QStringLiteral("%1:%2:00")
                    .arg(i % 24, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'));
            },
            QStringLiteral("2024-01-01"));
    }
    CClockManager manager(SystemClock::instance());
    if (!manager.Open(dir.path())) {
        state.SkipWithError(qPrintable(manager.failureMessage()));
        return;
    }
    StoreChangeWatcher watcher(manager);
    int added = 0;
    QObject::connect(&manager, &CClockManager::taskAdded, &manager, [&](int id) { added = id; });
    const QString file = manager.store().filePath();
    QRandomGenerator random(20240301);
    std::vector<double> ms;
    std::vector<double> writerMs;
    int serial = 0;
    for (auto _ : state) {
        // Anywhere within the second ticker's period.
        QEventLoop idle;
        runLoop(idle, random.bounded(1000));
        added = 0;
        QProcess shell;
        QElapsedTimer timer;
        QObject::connect(&shell, &QProcess::finished,
                         [&] { writerMs.push_back(double(timer.nsecsElapsed()) / 1e6); });
        timer.start();
        shell.start(QStringLiteral("sqlite3"),
                    {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), file,
                     QStringLiteral("insert into Clocks (clock_name, clock_type, round_type, "
                                    "stop_date) values ('外来 %1', 1, 1, '2020-01-01 07:00:00')")
                         .arg(++serial)});
        QEventLoop waiting;
        QObject::connect(&manager, &CClockManager::taskAdded, &waiting, &QEventLoop::quit);
        runLoop(waiting, kWaitMs);
        if (added == 0) {
            state.SkipWithError("the written task was not scheduled");
            break;
        }
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
        shell.waitForFinished(kWaitMs);
    }
    if (ms.empty()) {
        return;
    }
    const auto percentile = [](std::vector<double>& values, double share) {
        std::sort(values.begin(), values.end());
        return values.empty() ? 0.0
                              : values[std::min(values.size() - 1, size_t(values.size() * share))];
    };
    state.counters["p50_ms"] = percentile(ms, 0.5);
    state.counters["p99_ms"] = percentile(ms, 0.99);
    state.counters["max_ms"] = ms.back();
    state.counters["writer_p50_ms"] = percentile(writerMs, 0.5);
    state.counters["writer_p99_ms"] = percentile(writerMs, 0.99);
    state.counters["goal_p99_ms"] = 1000;
}
BENCHMARK(BM_OtherProcessWriteToScheduled)
    ->ArgName("tasks")
    ->Arg(10)
    ->Arg(10000)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

}  // namespace
