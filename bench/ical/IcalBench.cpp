// Export and import of 10,000 tasks of every kind and rule as an iCalendar
// file (goal: one second each). The import writes into an empty store on the
// disk under test, in one transaction.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <memory>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ical/CalendarReader.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/store/ClockStore.h"
#include "bench/support/TaskRows.h"

namespace {

constexpr int kTasks = 10000;

const ManualClock& benchClock() {
    // Before every one-time moment of the generated rows (2030).
    static const ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
    return clock;
}

// The calendar of kTasks generated rows.
struct Source {
    QTemporaryDir dir{QStringLiteral("./bench-ical-XXXXXX")};
    ClockStore store;
    QByteArray calendar;
    QString error;

    Source() {
        if (!store.OpenDatabase(dir.path())) {
            error = store.lastError();
            return;
        }
        velmora::bench::insertTaskRows(
            store.connection(), kTasks,
            [](int i) { return QTime(0, 0).addSecs(i * 37 % 86400).toString(u"HH:mm:ss"); },
            QStringLiteral("2026-01-01"));
        velmora::ical::exportTasks(store, {}, &calendar, &error, benchClock());
    }
};

Source& source() {
    static Source s;
    return s;
}

void BM_Export(benchmark::State& state) {
    Source& src = source();
    if (!src.error.isEmpty()) {
        state.SkipWithError(qPrintable(src.error));
        return;
    }
    QByteArray out;
    QString error;
    for (auto _ : state) {
        if (!velmora::ical::exportTasks(src.store, {}, &out, &error, benchClock())) {
            state.SkipWithError(qPrintable(error));
            return;
        }
    }
    state.counters["tasks"] = kTasks;
    state.counters["file MB"] = double(out.size()) / (1024 * 1024);
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The reading and mapping part of the import alone (no database).
void BM_Read(benchmark::State& state) {
    Source& src = source();
    for (auto _ : state) {
        const velmora::ical::CalendarRead read =
            velmora::ical::readCalendar(src.calendar, QTime(9, 0));
        benchmark::DoNotOptimize(read.items.size());
    }
}
BENCHMARK(BM_Read)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

void BM_Import(benchmark::State& state) {
    Source& src = source();
    if (!src.error.isEmpty()) {
        state.SkipWithError(qPrintable(src.error));
        return;
    }
    qsizetype imported = 0;
    qsizetype skipped = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("./bench-ical-XXXXXX"));
        auto store = std::make_unique<ClockStore>();
        store->OpenDatabase(dir->path());
        state.ResumeTiming();
        const velmora::ical::ImportReport report =
            velmora::ical::importTasks(*store, src.calendar, {}, benchClock());
        state.PauseTiming();
        if (!report.ok) {
            state.SkipWithError(qPrintable(report.error));
            return;
        }
        imported = report.importedIds.size();
        skipped = report.skipped.size();
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["imported"] = double(imported);
    state.counters["skipped"] = double(skipped);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
