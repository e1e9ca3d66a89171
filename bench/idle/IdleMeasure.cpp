#include "bench/idle/IdleMeasure.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <sys/resource.h>

#include "bench/support/ClosedServer.h"
#include "shared/controls/SkinFonts.h"
#include "shared/platform/Translations.h"

namespace velmora::bench {

namespace {

// Context switches of every thread the process has had, ended ones too.
qint64 processSwitches() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_nvcsw + usage.ru_nivcsw;
}

// Context switches of the calling (UI) thread: each time it went to sleep or
// was put off, so about once per wake-up.
qint64 threadSwitches() {
    QFile status(QStringLiteral("/proc/thread-self/status"));
    qint64 total = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") ||
                line.startsWith("nonvoluntary_ctxt_switches:")) {
                total += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
            }
        }
    }
    return total;
}

qint64 cpuMicros() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000000LL + usage.ru_utime.tv_usec +
           usage.ru_stime.tv_usec;
}

}  // namespace

void runEventsFor(int ms) {
    // An event loop that sleeps until something is due; processEvents() with a
    // time limit would spin instead.
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void measureIdle(benchmark::State& state) {
    runEventsFor(kSettleMs);
    for (auto _ : state) {
        const qint64 process = processSwitches();
        const qint64 thread = threadSwitches();
        const qint64 cpu = cpuMicros();
        QElapsedTimer elapsed;
        elapsed.start();
        runEventsFor(kIdleMs);
        const double seconds = elapsed.nsecsElapsed() / 1e9;
        state.counters["ui_wakeups_per_s"] = double(threadSwitches() - thread) / seconds;
        state.counters["process_switches_per_s"] = double(processSwitches() - process) / seconds;
        state.counters["cpu_pct"] = double(cpuMicros() - cpu) / 1e4 / seconds;
    }
}

void quietEnvironment() {
    static bool done = false;
    if (!done) {
        done = true;
        velmora::controls::preferSimplifiedChineseFallback(*qApp);
        velmora::platform::installChineseTranslations(*qApp);
        qputenv("SDL_AUDIODRIVER", "dummy");
        velmora::bench::pointServerPagesAtClosedPort();
    }
}

}  // namespace velmora::bench
