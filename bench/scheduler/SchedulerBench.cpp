#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/engine/TickThread.h"

namespace {

// Seconds of real clock the latency run lasts; BENCH_SECONDS overrides it.
int runSeconds() {
    const int configured = qEnvironmentVariableIntValue("BENCH_SECONDS");
    return configured > 0 ? configured : 60;
}

// Adds alarm rows of one rule in a single transaction and loads them.
void loadAlarms(CClockManager& manager, int roundType, const QStringList& stopDates) {
    QSqlDatabase db = manager.store().connection();
    db.transaction();
    QSqlQuery insert(db);
    insert.prepare(
        QStringLiteral("insert into Clocks (clock_type, round_type, stop_date) values (1, ?, ?)"));
    for (const QString& stopDate : stopDates) {
        insert.bindValue(0, roundType);
        insert.bindValue(1, stopDate);
        insert.exec();
    }
    db.commit();
    manager.LoadClocks();
}

QString dailyAt(const QTime& time) {
    return QStringLiteral("2024-01-01 ") + time.toString(u"HH:mm:ss");
}

double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size())))];
}

// Real clock: one daily alarm due in each of the coming seconds; the latency is
// the time from the start of the second the alarm was due until the manager's
// thread (standing in for the UI) receives its taskDue. Measured against the due
// moment itself, so a scheduler that fires a whole second late shows ~1000 ms.
void BM_FireLatency(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        CClockManager manager(SystemClock::instance());
        manager.Open(dir.path());
        const int seconds = runSeconds();
        const QDateTime first = SystemClock::instance().now().addSecs(2);
        QStringList times;
        QHash<QString, qint64> dueByTime;  // time of day -> its moment in this run
        for (int s = 0; s < seconds; ++s) {
            const QDateTime due = first.addSecs(s);
            times << dailyAt(due.time());
            dueByTime.insert(due.time().toString(u"HH:mm:ss"), due.toMSecsSinceEpoch());
        }
        loadAlarms(manager, 1, times);
        QHash<int, qint64> dueById;
        for (const CBaseClock* task : manager.ActiveTasks()) {
            dueById.insert(task->id(), dueByTime.value(task->stopDate().timeText()));
        }

        std::vector<double> latencies;
        QEventLoop loop;
        QObject::connect(&manager, &CClockManager::taskDue, &loop, [&](int id) {
            const qint64 arrival = QDateTime::currentMSecsSinceEpoch();
            latencies.push_back(double(arrival - dueById.value(id)));
            if (int(latencies.size()) == seconds) {
                loop.quit();
            }
        });
        QTimer::singleShot((seconds + 5) * 1000, &loop, &QEventLoop::quit);
        TickThread tick(manager);
        tick.start();
        loop.exec();
        tick.stop();

        state.counters["fired"] = double(latencies.size());
        state.counters["expected"] = double(seconds);
        state.counters["latency_p50_ms"] = percentile(latencies, 0.5);
        state.counters["latency_p99_ms"] = percentile(latencies, 0.99);
        state.counters["latency_max_ms"] = percentile(latencies, 1.0);
        // Percentiles over missing firings would look good for the wrong reason.
        if (int(latencies.size()) != seconds) {
            const std::string message = "fired " + std::to_string(latencies.size()) + " of " +
                                        std::to_string(seconds) + " alarms";
            state.SkipWithError(message.c_str());
        }
    }
}
BENCHMARK(BM_FireLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

// A simulated day with the injectable clock, wake-ups 0 to 7 seconds apart:
// every second must be evaluated once, except those after a jump of more than
// five skipped seconds, which must be left out. The fired count must equal the
// count the daily rules give for the seconds that were not left out.
void BM_SimulatedDay(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        ManualClock clock(QDateTime(QDate(2024, 3, 1), QTime(0, 0)));
        CClockManager manager(clock);
        manager.Open(dir.path());
        QStringList times;
        std::vector<int> dueAt(86400, 0);  // alarms whose daily time is that second of the day
        for (int s = 0; s < 86400; s += 97) {
            times << dailyAt(QTime(0, 0).addSecs(s));
            ++dueAt[size_t(s)];
        }
        loadAlarms(manager, 1, times);

        std::vector<int> evaluatedCount(86400, 0);
        TickThread tick(manager);
        const QDateTime dayStart = clock.now();
        tick.setSecondObserver([&](const QDateTime& second) {
            const qint64 index = dayStart.secsTo(second);
            if (index >= 0 && index < 86400) {
                ++evaluatedCount[size_t(index)];
            }
        });
        qint64 fired = 0;
        QObject::connect(&manager, &CClockManager::taskDue, &manager, [&](int) { ++fired; });

        // Steps: mostly 1 s, with early (0), late (2-6) and jumping (7) wake-ups.
        const int steps[] = {1, 1, 1, 0, 1, 2, 1, 1, 3, 1, 6, 1, 1, 7, 1, 1, 4, 1};
        std::set<qint64> leftOut;
        tick.Pass(dayStart);
        qint64 at = 0;
        size_t step = 0;
        while (at < 86400) {
            const int next = steps[step++ % std::size(steps)];
            if (next > 6) {
                for (qint64 s = at + 1; s < at + next; ++s) {
                    leftOut.insert(s);
                }
            }
            at += next;
            const QDateTime now = dayStart.addSecs(at);
            clock.set(now);
            tick.Pass(now);
        }

        // The rules' count: each alarm matches every evaluated second (up to the
        // last pass) at its time of day.
        qint64 expectedFired = 0;
        for (qint64 s = 0; s <= at; ++s) {
            if (leftOut.count(s) == 0) {
                expectedFired += dueAt[size_t(s % 86400)];
            }
        }

        qint64 twice = 0;
        qint64 skipped = 0;
        qint64 leftOutWrongly = 0;
        for (qint64 s = 0; s < 86400; ++s) {
            const int count = evaluatedCount[size_t(s)];
            twice += count > 1;
            if (leftOut.count(s) != 0) {
                leftOutWrongly += count != 0;
            } else {
                skipped += count == 0;
            }
        }
        state.counters["evaluated_twice"] = double(twice);
        state.counters["skipped"] = double(skipped);
        state.counters["fired_late_after_jump"] = double(leftOutWrongly);
        state.counters["jumped_over"] = double(leftOut.size());
        state.counters["fired"] = double(fired);
        state.counters["expected_fired"] = double(expectedFired);
        if (fired != expectedFired) {
            const std::string message = "fired " + std::to_string(fired) +
                                        " tasks, the rules give " + std::to_string(expectedFired);
            state.SkipWithError(message.c_str());
        }
    }
}
BENCHMARK(BM_SimulatedDay)->Iterations(1)->Unit(benchmark::kMillisecond);

// CPU used by the scheduler thread over a quiet stretch with 1,000 tasks that
// are not due (the test thread only sleeps meanwhile).
void BM_IdleCpu(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        CClockManager manager(SystemClock::instance());
        manager.Open(dir.path());
        loadAlarms(manager, 0, QStringList(1000, QStringLiteral("2099-01-01 08:00:00")));
        const int seconds = std::max(10, runSeconds() / 2);

        TickThread tick(manager);
        timespec before{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &before);
        QElapsedTimer wall;
        wall.start();
        tick.start();
        QThread::sleep(static_cast<unsigned long>(seconds));
        tick.stop();
        timespec after{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &after);
        const double cpuMs = double(after.tv_sec - before.tv_sec) * 1e3 +
                             double(after.tv_nsec - before.tv_nsec) / 1e6;
        state.counters["cpu_ms_per_min"] = cpuMs * 60000.0 / double(wall.elapsed());
        state.counters["cpu_percent"] = cpuMs * 100.0 / double(wall.elapsed());
    }
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
