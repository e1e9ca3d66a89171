#include <benchmark/benchmark.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <fstream>
#include <string>

#include "shared/platform/Gb18030.h"
#include "velreader/bookrack/BookRack.h"
#include "velreader/view/BookLoader.h"
#include "velreader/view/ChapterScanner.h"

namespace {

constexpr qsizetype kBookBytes = 50 * 1000 * 1000;
constexpr int kChapters = 5000;

// A deterministic generator, so every run measures the same book.
class Random {
public:
    quint32 next() {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<quint32>(m_state >> 33);
    }
    int below(int n) { return static_cast<int>(next() % static_cast<quint32>(n)); }

private:
    quint64 m_state = 20240601;
};

// A novel of about 50 MB of UTF-8 with CR LF line ends: 5,000 chapters of
// paragraphs, mixed with lines that look like titles but are not.
QByteArray makeNovel() {
    const QString pool = QStringLiteral(
        "的一是了我不人在他有这个上们来到时大地为子中你说生国年着就那和要她出也得里后自以会家可下而"
        "过"
        "天去能对小多然于心学么之都好看起发当没成只如事把还用第道想作种开美总从无情己面最女但现前些"
        "所"
        "同日手又行意动方期它头经长儿回位分爱老因很给名法间斯知世什两次使身者被高已亲其进此话常与活"
        "正感");
    const QStringList decoys = {
        QStringLiteral("第二天早上，他很早就起来了。"),      // no chapter word
        QStringLiteral("第一百二十三章的事情谁也不知道。"),  // word beyond 12 bytes
        QStringLiteral("　　第三章还没有写完，他想。"),      // indented
        QStringLiteral("第几次了？她问。"),
    };
    Random random;
    QByteArray text;
    text.reserve(kBookBytes + 4096);
    text += QStringLiteral("大漠孤烟\r\n作者：佚名\r\n\r\n").toUtf8();
    const qsizetype perChapter = kBookBytes / kChapters;
    for (int chapter = 1; chapter <= kChapters; ++chapter) {
        text += QStringLiteral("第%1章 风起云涌\r\n").arg(chapter).toUtf8();
        const qsizetype end = text.size() + perChapter;
        while (text.size() < end) {
            if (random.below(20) == 0) {
                text += decoys[random.below(int(decoys.size()))].toUtf8() + "\r\n";
                continue;
            }
            QString line = QStringLiteral("　　");
            const int length = 20 + random.below(120);
            for (int i = 0; i < length; ++i) {
                line += pool[random.below(int(pool.size()))];
                if (random.below(12) == 0) {
                    line += QStringLiteral("，");
                }
            }
            line += QStringLiteral("。\r\n");
            text += line.toUtf8();
        }
    }
    return text;
}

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

// Resident memory figures of this process, in bytes.
qint64 statusField(const char* name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(prefix, 0) == 0) {
            return std::stoll(line.substr(prefix.size())) * 1024;
        }
    }
    return 0;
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
