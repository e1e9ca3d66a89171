// Opening the generated 50 MB novel in the reading window with each feature
// of the reader's own in use, against plain opening in the same run: 1,000
// bookmarks of the book in the bookmark file, a chapter rule of the user's
// own, Traditional display, and all three. "继续阅读" to the first chapter
// painted, the book's file already in the page cache. Then converting the
// book's largest chapter to Traditional, and the text laid out at once in a
// chapter shown in pieces. Offscreen, with private data folders.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "bench/reader/BenchSupport.h"
#include "shared/platform/IniFile.h"
#include "velreader/bookrack/BookFile.h"
#include "velreader/bookrack/BookmarkStore.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/bookrack/ChapterRuleStore.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/view/BookLoader.h"
#include "velreader/view/CVelReaderView.h"
#include "velreader/view/ChapterScanner.h"
#include "velreader/view/DisplayText.h"
#include "velreader/view/ScriptConverter.h"

namespace {

enum Feature { kBookmarks = 1, kRule = 2, kTraditional = 4 };

struct Reader {
    QTemporaryDir dir;
    QString bookPath = dir.filePath(QStringLiteral("大漠孤烟.txt"));
    QString settingsPath = dir.filePath(QStringLiteral("profile.ini"));
    QByteArray key;
    std::unique_ptr<CMainFrame> frame;
    BookRack::RecordId recordId = 0;

    Reader() {
        const QByteArray novel = velmora::bench::makeNovel();
        QFile file(bookPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(novel) != novel.size()) {
            qFatal("cannot write the benchmark book");
        }
        file.close();
        key = bookKeyOfFile(bookPath);
        CMainFrame::Options options;
        options.rackPath = dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = settingsPath;
        options.versionCheck = false;
        options.hotKey = false;
        frame = std::make_unique<CMainFrame>(options);
        frame->resize(1000, 700);
        frame->show();
        QCoreApplication::processEvents();
        frame->bookrack()->ImportBook(bookPath);
        recordId = frame->bookrack()->rack().idAt(0);
    }

    void use(int features) {
        BookmarkStore& marks = frame->bookmarks();
        marks.removeBook(key, bookPath);
        if (features & kBookmarks) {
            for (int k = 0; k < 1000; ++k) {
                marks.add(
                    key, bookPath,
                    {k * 40000, k * 5 + 1, QStringLiteral("　　他们来到了大漠深处，天色已晚。"),
                     QStringLiteral("2026-12-17 13:00:00")});
            }
        }
        frame->chapterRules().setBookRule(
            key, bookPath,
            features & kRule ? QStringLiteral("^第[0-9零一二三四五六七八九十百千]+章 ")
                             : QString());
        velmora::platform::IniFile settings(settingsPath);
        if (features & kTraditional) {
            settings.setValue(QStringLiteral("velReaderDisplay"), QString::fromLatin1(key),
                              QStringLiteral("s2t.json"));
        } else {
            settings.remove(QStringLiteral("velReaderDisplay"), QString::fromLatin1(key));
        }
        settings.save();
    }
};

std::unique_ptr<Reader>& readerInstance() {
    static std::unique_ptr<Reader> instance;
    return instance;
}

Reader& reader() {
    if (!readerInstance()) {
        readerInstance() = std::make_unique<Reader>();
    }
    return *readerInstance();
}

void openWith(benchmark::State& state, int features) {
    Reader& r = reader();
    r.use(features);
    FileData* record = r.frame->bookrack()->rack().find(r.recordId);
    for (auto _ : state) {
        state.PauseTiming();
        r.frame->readingView()->CloseBook();
        record->nCurChapter = 1;
        record->bJoined = 0;
        record->nFirstLine = 0;
        QCoreApplication::processEvents();
        state.ResumeTiming();
        emit r.frame->bookrack()->continueReading(r.recordId);
        r.frame->readingView()->viewport()->repaint();
    }
    state.counters["chapters"] = record->nChapterCount;
}

// The first open also fills the page cache and Qt's font caches.
void BM_OpenPlainFirst(benchmark::State& state) {
    openWith(state, 0);
}
void BM_OpenPlain(benchmark::State& state) {
    openWith(state, 0);
}
void BM_OpenWith1000Bookmarks(benchmark::State& state) {
    openWith(state, kBookmarks);
}
void BM_OpenWithUserRule(benchmark::State& state) {
    openWith(state, kRule);
}
void BM_OpenTraditional(benchmark::State& state) {
    openWith(state, kTraditional);
}
void BM_OpenWithAllThree(benchmark::State& state) {
    openWith(state, kBookmarks | kRule | kTraditional);
}
BENCHMARK(BM_OpenPlainFirst)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_OpenPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenWith1000Bookmarks)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenWithUserRule)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenTraditional)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenWithAllThree)->Unit(benchmark::kMillisecond)->UseRealTime();

void convertTimed(benchmark::State& state, const QString& text) {
    const std::shared_ptr<ScriptConverter> converter =
        ScriptConverter::open(QStringLiteral("s2t.json"));
    if (!converter) {
        state.SkipWithError("OpenCC's s2t.json is not installed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(converter->convert(text));
    }
    state.counters["chars"] = static_cast<double>(text.size());
}

// The largest chapter of the 50 MB book, as shown.
void BM_ConvertLargestChapter(benchmark::State& state) {
    const BookLoadResult loaded = BookLoader::load(reader().bookPath);
    const ChapterTable table = ChapterScanner::ScanChapters(loaded.text.bytes());
    const auto largest = std::ranges::max_element(
        table.chapters(), {}, [](const ChapterRec& c) { return c.nEnd - c.nStart; });
    const QByteArrayView bytes = QByteArrayView(loaded.text.bytes())
                                     .sliced(largest->nStart, largest->nEnd - largest->nStart);
    convertTimed(state, DisplayText::make(bytes, 0, 0).text);
}
BENCHMARK(BM_ConvertLargestChapter)->Unit(benchmark::kMillisecond)->UseRealTime();

// A chapter longer than 256 kB is laid out three 32 kB pieces at a time;
// a move along converts that much.
void BM_ConvertLaidOutPieces(benchmark::State& state) {
    const BookLoadResult loaded = BookLoader::load(reader().bookPath);
    const QByteArrayView bytes = QByteArrayView(loaded.text.bytes()).sliced(1000000, 3 * 32 * 1024);
    convertTimed(state, DisplayText::make(bytes, 0, 0).text);
}
BENCHMARK(BM_ConvertLaidOutPieces)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QTemporaryDir home;
    for (const char* name :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        qputenv(name, home.path().toUtf8());
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    readerInstance().reset();
    return 0;
}
