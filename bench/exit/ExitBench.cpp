// 退出 to the end of the process while a name lookup never returns. Each
// program starts with private folders, its pages on the maker's server by
// name and the stalled-resolver shim preloaded (tests/support/NameLookups.h),
// so its start-up fetches (the pages, the update check) wait on lookups that
// never come back; then it is told to end as the tray's 退出 does (SIGTERM
// takes the same exit steps) and the time until the process has ended is
// taken. Argument 0 puts the pages on 127.0.0.1 instead (no lookup at all),
// for comparison. Goal: 500 ms.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <vector>

#include "bench/support/PrivateRun.h"
#include "support/NameLookups.h"

namespace {

constexpr int kStartMs = 30000;
constexpr int kSettleMs = 1000;  // past the update check, 50 ms after start
constexpr int kGiveUpMs = 20000;

struct ProgramKind {
    const char* executable;
    const char* folder;   // of its settings and data
    const char* running;  // a file in the runtime folder once it runs
    const char* settings;
};
constexpr ProgramKind kAlarm{"alarmdesk", "alarmdesk", "velmora-alarmdesk.lock",
                             "[alarmdesk]\nautorunwarm=0\n"};
constexpr ProgramKind kReader{"velReader", "velreader", "velmora-vel_reader.socket", ""};

// One copy of a program in folders of its own, started and running.
class RunningProgram {
public:
    RunningProgram(const ProgramKind& kind, bool stalledLookups) : m_kind(kind) {
        const QString root = m_root.path();
        QProcessEnvironment env = velmora::bench::privateEnvironment(root);
        const QString config =
            root + QStringLiteral("/config/velmora/") + QLatin1String(kind.folder);
        QDir().mkpath(config);
        QFile profile(config + QStringLiteral("/profile.ini"));
        if (profile.open(QIODevice::WriteOnly)) {
            const auto site =
                stalledLookups ? velmora::test::kNamedSiteRoot : velmora::test::kLocalSiteRoot;
            profile.write(QByteArray(kind.settings) +
                          "[server]\nsite_root=" + QString::fromUtf16(site).toUtf8() + '\n');
        }
        profile.close();

        env.insert(QStringLiteral("SDL_AUDIODRIVER"), QStringLiteral("dummy"));
        if (stalledLookups) {
            velmora::test::stallNameLookups(env);
        }
        m_process.setProcessEnvironment(env);
        m_process.start(QCoreApplication::applicationDirPath() + u'/' +
                        QLatin1String(kind.executable));
    }
    ~RunningProgram() {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool waitUntilRunning() {
        const QString running =
            m_root.path() + QStringLiteral("/runtime/") + QLatin1String(m_kind.running);
        if (!m_process.waitForStarted(kStartMs)) {
            return false;
        }
        QElapsedTimer clock;
        clock.start();
        while (!QFileInfo::exists(running) && clock.elapsed() < kStartMs) {
            if (m_process.waitForFinished(10)) {
                return false;  // ended by itself
            }
        }
        return !m_process.waitForFinished(kSettleMs);
    }

    // From SIGTERM to the end of the process, in milliseconds; kGiveUpMs
    // when it did not end by then.
    double end() {
        QElapsedTimer clock;
        clock.start();
        ::kill(pid_t(m_process.processId()), SIGTERM);
        if (!m_process.waitForFinished(kGiveUpMs)) {
            return kGiveUpMs;
        }
        return double(clock.nsecsElapsed()) / 1e6;
    }

private:
    const ProgramKind& m_kind;
    QTemporaryDir m_root;
    QProcess m_process;
};

void measureExit(benchmark::State& state, const ProgramKind& kind) {
    const bool stalled = state.range(0) != 0;
    if (stalled && velmora::test::stalledResolverLibrary().isEmpty()) {
        state.SkipWithError("the stalled-resolver shim was not built");
        return;
    }
    std::vector<double> ms;
    for (auto _ : state) {
        state.PauseTiming();
        RunningProgram program(kind, stalled);
        if (!program.waitUntilRunning()) {
            state.SkipWithError("the program did not start");
            break;
        }
        state.ResumeTiming();
        const double elapsed = program.end();
        ms.push_back(elapsed);
        state.SetIterationTime(elapsed / 1000.0);
    }
    if (ms.empty()) {
        return;
    }
    std::sort(ms.begin(), ms.end());
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
    state.counters["goal_ms"] = 500;
    state.SetLabel(stalled ? "resolver never answers" : "pages on 127.0.0.1");
}

void BM_AlarmExit(benchmark::State& state) {
    measureExit(state, kAlarm);
}
BENCHMARK(BM_AlarmExit)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

void BM_ReaderExit(benchmark::State& state) {
    measureExit(state, kReader);
}
BENCHMARK(BM_ReaderExit)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(10)
    ->Unit(benchmark::kMillisecond);

}  // namespace
