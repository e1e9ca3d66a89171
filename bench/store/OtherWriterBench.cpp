// From a write by another process to the task scheduled in the running copy:
// a task list manager holding N tasks with the program's change watcher (on
// the second ticker and the database log's changes); the sqlite3 shell inserts
// one row at a random moment within the second; the time runs from the
// shell's start to the new task in the manager's active list (its taskAdded),
// so it includes the shell's own start and commit. Goal: p99 at most 1 s.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>
#include <vector>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/StoreChangeWatcher.h"
#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/store/ClockStore.h"
#include "bench/support/TaskRows.h"

namespace {

constexpr int kWaitMs = 10000;

bool spinUntil(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 1);
    }
    return done();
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
    int serial = 0;
    for (auto _ : state) {
        // Anywhere within the second ticker's period.
        const int pause = random.bounded(1000);
        QElapsedTimer idle;
        idle.start();
        spinUntil([&] { return idle.elapsed() >= pause; }, pause + 10);
        added = 0;
        QProcess shell;
        QElapsedTimer timer;
        timer.start();
        shell.start(QStringLiteral("sqlite3"),
                    {QStringLiteral("-cmd"), QStringLiteral(".timeout 5000"), file,
                     QStringLiteral("insert into Clocks (clock_name, clock_type, round_type, "
                                    "stop_date) values ('外来 %1', 1, 1, '2020-01-01 07:00:00')")
                         .arg(++serial)});
        if (!spinUntil([&] { return added != 0; }, kWaitMs)) {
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
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    state.counters["max_ms"] = ms.back();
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
