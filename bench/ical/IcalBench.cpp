// Export and import of 10,000 tasks of every kind and rule as an iCalendar
// file (goal: one second each). The import writes into an empty store on the
// disk under test, in one transaction.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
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

// The import of `calendar`, every kind allowed.
void importInto(benchmark::State& state, const QByteArray& calendar) {
    velmora::ical::ImportOptions options;
    options.allowPrograms = true;
    qsizetype imported = 0;
    qsizetype skipped = 0;
    int replaced = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto dir = std::make_unique<QTemporaryDir>(QStringLiteral("./bench-ical-XXXXXX"));
        auto store = std::make_unique<ClockStore>();
        store->OpenDatabase(dir->path());
        state.ResumeTiming();
        const velmora::ical::ImportReport report =
            velmora::ical::importTasks(*store, calendar, options, benchClock());
        state.PauseTiming();
        if (!report.ok) {
            state.SkipWithError(qPrintable(report.error));
            return;
        }
        imported = report.importedIds.size();
        skipped = report.skipped.size();
        replaced = report.soundsReplaced;
        store.reset();
        dir.reset();
        state.ResumeTiming();
    }
    state.counters["imported"] = double(imported);
    state.counters["skipped"] = double(skipped);
    state.counters["sounds replaced"] = replaced;
}

void BM_Import(benchmark::State& state) {
    Source& src = source();
    if (!src.error.isEmpty()) {
        state.SkipWithError(qPrintable(src.error));
        return;
    }
    importInto(state, src.calendar);
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

// The same file with every alarm's and power-off's sound naming one of
// kSoundFiles files in the home folder (a folder of the benchmark's own): the
// check of each sound path must not cost much more than the import itself.
constexpr int kSoundFiles = 100;

void BM_ImportWithSounds(benchmark::State& state) {
    Source& src = source();
    if (!src.error.isEmpty()) {
        state.SkipWithError(qPrintable(src.error));
        return;
    }
    QTemporaryDir home(QStringLiteral("./bench-ical-home-XXXXXX"));
    const QByteArray userHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QByteArray builtIn =
        "X-VELMORA-SOUND:" + QUrl::toPercentEncoding(QStringLiteral("默认提示音"));
    QByteArray calendar;
    qsizetype from = 0;
    for (int n = 0;; ++n) {
        const qsizetype at = src.calendar.indexOf(builtIn, from);
        if (at < 0) {
            calendar += src.calendar.mid(from);
            break;
        }
        const QString sound = home.filePath(QStringLiteral("铃声 %1.wav").arg(n % kSoundFiles));
        QFile(sound).open(QIODevice::WriteOnly);
        calendar += src.calendar.mid(from, at - from) + "X-VELMORA-SOUND:" +
                    QUrl::toPercentEncoding(QFileInfo(sound).absoluteFilePath());
        from = at + builtIn.size();
    }
    importInto(state, calendar);
    qputenv("HOME", userHome);
}
BENCHMARK(BM_ImportWithSounds)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();

}  // namespace
