#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>

#include "bench/reader/BenchSupport.h"
#include "shared/platform/Gb18030.h"
#include "velreader/rack/BookRack.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/ChapterScanner.h"
#include "velreader/text/Gb18030Encoder.h"
#include "velreader/text/RuleScanner.h"

namespace {

using velmora::bench::makeNovel;
using velmora::bench::statusField;

// The generated book, written once per run in UTF-8 and in GB18030.
struct Books {
    QTemporaryDir dir;
    QString utf8Path = dir.filePath(QStringLiteral("novel-utf8.txt"));
    QString gbPath = dir.filePath(QStringLiteral("novel-gb18030.txt"));
    qsizetype utf8Size = 0;
    qsizetype gbSize = 0;

    Books() {
        QByteArray novel = makeNovel();
        utf8Size = novel.size();
        write(utf8Path, novel);
        const QByteArray gb = velmora::platform::toGb18030(QString::fromUtf8(novel));
        gbSize = gb.size();
        write(gbPath, gb);
    }

    static void write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the benchmark book");
        }
    }
};

const Books& books() {
    static const Books instance;
    return instance;
}

// Starts a new peak: the kernel sets the high-water mark back to the current size.
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// Opens the book as the reader does: read, detect, convert, scan. Reports the
// peak memory above the resident size before the open, per byte of the file.
void openBook(benchmark::State& state, const QString& path, qsizetype fileSize) {
    qint64 peak = 0;
    qint64 chapters = 0;
    for (auto _ : state) {
        state.PauseTiming();
        resetPeak();
        const qint64 before = statusField("VmRSS");
        state.ResumeTiming();
        const BookLoadResult loaded = BookLoader::load(path);
        const ChapterTable table = ChapterScanner::ScanChapters(loaded.text.bytes());
        benchmark::DoNotOptimize(table.count());
        state.PauseTiming();
        peak = std::max(peak, statusField("VmHWM") - before);
        chapters = table.count();
        state.ResumeTiming();
    }
    state.counters["chapters"] = static_cast<double>(chapters);
    state.counters["peak_per_file_byte"] =
        static_cast<double>(peak) / static_cast<double>(fileSize);
    state.SetBytesProcessed(state.iterations() * fileSize);
}

// The first open of a run also builds the character table of the converter.
void BM_FirstOpenUtf8(benchmark::State& state) {
    books();
    openBook(state, books().utf8Path, books().utf8Size);
}
BENCHMARK(BM_FirstOpenUtf8)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenUtf8(benchmark::State& state) {
    openBook(state, books().utf8Path, books().utf8Size);
}
BENCHMARK(BM_OpenUtf8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenGb18030(benchmark::State& state) {
    openBook(state, books().gbPath, books().gbSize);
}
BENCHMARK(BM_OpenGb18030)->Unit(benchmark::kMillisecond)->UseRealTime();

// The conversion alone, in as many pieces (threads) as the argument says.
void BM_ConvertUtf8InParts(benchmark::State& state) {
    QFile file(books().utf8Path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot read the benchmark book");
        return;
    }
    const QByteArray utf8 = file.readAll();
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            Gb18030Encoder::fromUtf8InParts(utf8, false, static_cast<int>(state.range(0))));
    }
    state.SetBytesProcessed(state.iterations() * utf8.size());
}
BENCHMARK(BM_ConvertUtf8InParts)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScanChapters(benchmark::State& state) {
    const BookLoadResult loaded = BookLoader::load(books().gbPath);
    for (auto _ : state) {
        const ChapterTable table = ChapterScanner::ScanChapters(loaded.text.bytes());
        benchmark::DoNotOptimize(table.count());
    }
    state.counters["chapters"] =
        static_cast<double>(ChapterScanner::ScanChapters(loaded.text.bytes()).count());
    state.SetBytesProcessed(state.iterations() * loaded.text.bytes().size());
}
BENCHMARK(BM_ScanChapters)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rule a user would write for this book, through the same scan a user's
// rule gets (compared with BM_ScanChapters, the built-in rule).
void scanWithRule(benchmark::State& state, const QString& rule) {
    const BookLoadResult loaded = BookLoader::load(books().gbPath);
    qsizetype chapters = 0;
    for (auto _ : state) {
        const RuleScanner::Result result = RuleScanner::scan(
            loaded.text.bytes(), rule, std::chrono::steady_clock::now() + std::chrono::minutes(1));
        chapters = result.table.count();
        benchmark::DoNotOptimize(chapters);
    }
    state.counters["chapters"] = static_cast<double>(chapters);
    state.SetBytesProcessed(state.iterations() * loaded.text.bytes().size());
}
// Anchored with a plain first character: most lines are passed over unread.
void BM_ScanChaptersUserRule(benchmark::State& state) {
    scanWithRule(state, QStringLiteral("^第[0-9零一二三四五六七八九十百千]+章 "));
}
BENCHMARK(BM_ScanChaptersUserRule)->Unit(benchmark::kMillisecond)->UseRealTime();

// Every line up to a title's length is decoded and matched.
void BM_ScanChaptersUserRuleUnanchored(benchmark::State& state) {
    scanWithRule(state, QStringLiteral("\\s*第[0-9零一二三四五六七八九十百千]+章 "));
}
BENCHMARK(BM_ScanChaptersUserRuleUnanchored)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kRackBooks = 10000;

void fillRack(BookRack& rack) {
    for (int i = 0; i < kRackBooks; ++i) {
        FileData record =
            FileData::forImport(QStringLiteral("/home/reader/小说/第%1本书.txt").arg(i));
        record.nChapterCount = 100 + i;
        record.fProgress = static_cast<float>(i) / kRackBooks;
        rack.add(record);
    }
}

void BM_SaveRack(benchmark::State& state) {
    QTemporaryDir dir;
    BookRack rack(dir.filePath(QStringLiteral("bookrack.rack")));
    fillRack(rack);
    for (auto _ : state) {
        benchmark::DoNotOptimize(rack.SaveRack().ok);
    }
    state.SetItemsProcessed(state.iterations() * kRackBooks);
}
BENCHMARK(BM_SaveRack)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LoadRack(benchmark::State& state) {
    QTemporaryDir dir;
    BookRack rack(dir.filePath(QStringLiteral("bookrack.rack")));
    fillRack(rack);
    if (!rack.SaveRack()) {
        state.SkipWithError("cannot write the bookrack");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(rack.LoadRack());
    }
    state.SetItemsProcessed(state.iterations() * kRackBooks);
}
BENCHMARK(BM_LoadRack)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
