// What one durable save costs the thread that makes it: writeFileAtomically
// of a bookrack of 2, 1,000 and 10,000 books (560 bytes each) into a folder
// of the disk the temporary folder is on. The reader saves its rack on the
// window thread within 2 s of every change, so a save must stay far below a
// frame's worth of time for a usual rack.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "shared/platform/AtomicFile.h"

namespace {

void BM_SaveRack(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookrack.rack"));
    const QByteArray contents(state.range(0) * 560, 'r');
    for (auto _ : state) {
        if (!velmora::platform::writeFileAtomically(path, contents)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    state.counters["books"] = double(state.range(0));
}
BENCHMARK(BM_SaveRack)->Arg(2)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
