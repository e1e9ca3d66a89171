#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Benchmark entry for code that needs a Qt application object (SQL drivers,
// threads with event loops, queued signals).
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
