#include "bench/support/QtBenchMain.h"

#include <benchmark/benchmark.h>

#include <vector>

#ifdef VELMORA_BENCH_GUI
#include <QApplication>
#include <QTemporaryDir>
#else
#include <QCoreApplication>
#endif

namespace {

std::vector<std::function<void()>>& releases() {
    static std::vector<std::function<void()>> list;
    return list;
}

}  // namespace

void velmora::bench::releaseBeforeExit(std::function<void()> release) {
    releases().push_back(std::move(release));
}

// Benchmark entry for code that needs a Qt application object (SQL drivers,
// threads with event loops, queued signals). The GUI variant makes a
// QApplication on the offscreen platform unless another one is chosen, and
// keeps settings, data and single-instance files out of the user's folders.
int main(int argc, char** argv) {
#ifdef VELMORA_BENCH_GUI
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME",
                             "XDG_STATE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(name, home.path().toUtf8());
    }
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    while (!releases().empty()) {
        const std::function<void()> release = std::move(releases().back());
        releases().pop_back();
        release();
    }
    return 0;
}
