// Committed writes per second through ClockStore: one new task per transaction,
// as an editor saves it. The store's own journal setting is measured beside the
// rollback journal it replaced, on the same disk in the same run.
#include <benchmark/benchmark.h>

#include <QSqlQuery>
#include <QTemporaryDir>

#include "alarmdesk/store/ClockStore.h"

namespace {

struct Journal {
    const char* label;
    const char* mode;         // nullptr: as the store opens the file
    const char* synchronous;  // nullptr: as the store opens the file
};

constexpr Journal kJournals[] = {
    {"store (WAL, synchronous FULL)", nullptr, nullptr},
    {"rollback journal, synchronous FULL", "DELETE", "FULL"},
    {"WAL, synchronous NORMAL", "WAL", "NORMAL"},
};

void BM_CommittedWrites(benchmark::State& state) {
    const Journal& journal = kJournals[state.range(0)];
    state.SetLabel(journal.label);
    QTemporaryDir dir(QStringLiteral("./bench-store-XXXXXX"));  // on the disk under test
    ClockStore store;
    if (!store.OpenDatabase(dir.path())) {
        state.SkipWithError(qPrintable(store.lastError()));
        return;
    }
    QSqlQuery pragma(store.connection());
    if (journal.mode) {
        pragma.exec(QStringLiteral("PRAGMA journal_mode = %1").arg(QLatin1String(journal.mode)));
        pragma.exec(
            QStringLiteral("PRAGMA synchronous = %1").arg(QLatin1String(journal.synchronous)));
    }
    int serial = 0;
    for (auto _ : state) {
        RecordSet rs = store.OpenNewClock();
        rs.addNew();
        rs.setValue(QStringLiteral("clock_name"), QStringLiteral("任务 %1").arg(++serial));
        rs.setValue(QStringLiteral("clock_type"), 1);
        rs.setValue(QStringLiteral("stop_date"), QStringLiteral("2024-03-01 08:30:00"));
        rs.update();
    }
    state.counters["writes/s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CommittedWrites)->DenseRange(0, 2)->MinTime(3.0)->UseRealTime();

}  // namespace
