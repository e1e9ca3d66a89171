// Loading 100,000 task rows, and one matching pass over 100,000 active tasks.
#include <benchmark/benchmark.h>

#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"

namespace {

constexpr int kRows = 100000;

// Resident-set peak of the process in KiB; resetPeak() starts a new peak.
long peakKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return -1;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            return line.mid(6).trimmed().split(' ').value(0).toLong();
        }
    }
    return -1;
}

void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) {
        refs.write("5");
    }
}

// Pending rows of every kind and rule, all in the future of the clock, so each
// one is scheduled.
void fillRows(ClockStore& store) {
    QSqlDatabase db = store.connection();
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "insert into Clocks (clock_name, clock_type, clock_content, round_type, warm_voice, "
        "bCalendarType, stop_date, round_days, every_month, every_day, start_time, "
        "interval_Miniter, appPath, bringForwardWarm, poffType) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const int types[] = {1, 1, 1, 2, 4, 5};
    for (int i = 0; i < kRows; ++i) {
        const int type = types[i % 6];
        const int round = type == 5 ? 0 : i % 6;
        const QString time = QStringLiteral("%1:%2:%3")
                                 .arg(i % 24, 2, 10, QLatin1Char('0'))
                                 .arg(i / 24 % 60, 2, 10, QLatin1Char('0'))
                                 .arg(i / 7 % 60, 2, 10, QLatin1Char('0'));
        q.addBindValue(QStringLiteral("任务 %1 喝水休息一下").arg(i));
        q.addBindValue(type);
        q.addBindValue(QStringLiteral("提醒内容 %1").arg(i));
        q.addBindValue(round);
        q.addBindValue(QStringLiteral("默认提示音"));
        q.addBindValue(i % 2);
        q.addBindValue(QStringLiteral("2030-%1-%2 ")
                           .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                           .arg(i % 28 + 1, 2, 10, QLatin1Char('0')) +
                       time);
        q.addBindValue(round == 2 ? QStringLiteral("2,4,6,") : QStringLiteral("1,15,28,"));
        q.addBindValue(i % 12 + 1);
        q.addBindValue(i % 28 + 1);
        q.addBindValue(QStringLiteral("2024-01-01 ") + time);
        q.addBindValue(i % 500 + 1);
        q.addBindValue(QStringLiteral("/usr/bin/true"));
        q.addBindValue(i % 2);
        q.addBindValue(i % 3 + 1);
        q.exec();
    }
    q.finish();
    db.commit();
}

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
    static Fixture f;
    return f;
}

void BM_LoadClocks100k(benchmark::State& state) {
    Fixture& f = fixture();
    long peakGrowth = 0;
    for (auto _ : state) {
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
    if (f.manager.ActiveTasks().size() != kRows) {
        f.manager.LoadClocks();
    }
    QDateTime now(QDate(2024, 6, 3), QTime(8, 0));
    qint64 due = 0;
    for (auto _ : state) {
        due += f.manager.DueTaskIds(now).size();
        now = now.addSecs(1);
    }
    state.counters["tasks"] = double(f.manager.ActiveTasks().size());
    state.counters["due_per_pass"] = double(due) / double(state.iterations());
}
BENCHMARK(BM_MatchPass100k)->Unit(benchmark::kMillisecond);

}  // namespace
