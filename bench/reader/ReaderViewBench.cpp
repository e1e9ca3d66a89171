// The reading window with a 50 MB novel: "继续阅读" to the chapter on screen,
// opening a file given on the command line, one page turn, one chapter join,
// and the resident memory with the book open. Then a 35 MB novel without any
// title, one chapter of the whole book: opening it to the first page painted,
// paging and scrolling through it, and the memory with it open (run these
// alone, --benchmark_filter=Untitled, for a memory figure of that book only).
// Runs on the offscreen platform unless another one is chosen, with private
// data folders.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <memory>

#include "bench/reader/BenchSupport.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/view/CVelReaderView.h"

namespace {

using velmora::bench::statusField;

// The program with the generated book imported, as a user has it.
struct Reader {
    QTemporaryDir dir;
    QString bookPath;
    qint64 fileSize = 0;
    std::unique_ptr<CMainFrame> frame;
    FileData* record = nullptr;
    BookRack::RecordId recordId = 0;

    Reader(const QString& fileName, const QByteArray& novel) : bookPath(dir.filePath(fileName)) {
        fileSize = novel.size();
        QFile file(bookPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(novel) != novel.size()) {
            qFatal("cannot write the benchmark book");
        }
        file.close();
        CMainFrame::Options options;
        options.rackPath = dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        frame = std::make_unique<CMainFrame>(options);
        frame->resize(1000, 700);
        frame->show();
        QCoreApplication::processEvents();
        record = frame->bookrack()->ImportBook(bookPath);
        recordId = frame->bookrack()->rack().idAt(0);
    }

    CVelReaderView* view() const { return frame->readingView(); }

    // Paints the view now, as the screen would show it.
    void paint() const { view()->viewport()->repaint(); }

    // Times "继续阅读" from the bookrack to the page painted at the given
    // position, once per iteration; returns the largest resident size seen
    // with the book open.
    qint64 continueReadingTimed(benchmark::State& state, qint32 chapter, qint32 firstLine) {
        qint64 resident = 0;
        for (auto _ : state) {
            state.PauseTiming();
            view()->CloseBook();
            record->nCurChapter = chapter;
            record->bJoined = 0;
            record->nFirstLine = firstLine;
            frame->tabs()->setCurrentIndex(CMainFrame::kBookrackTab);
            QCoreApplication::processEvents();
            state.ResumeTiming();
            emit frame->bookrack()->continueReading(recordId);
            paint();
            state.PauseTiming();
            QCoreApplication::processEvents();
            resident = std::max(resident, statusField("VmRSS"));
            state.ResumeTiming();
        }
        return resident;
    }
};

// Both end with main(), before the application object.
std::unique_ptr<Reader>& readerInstance() {
    static std::unique_ptr<Reader> instance;
    return instance;
}

std::unique_ptr<Reader>& untitledInstance() {
    static std::unique_ptr<Reader> instance;
    return instance;
}

Reader& reader() {
    if (!readerInstance()) {
        readerInstance() =
            std::make_unique<Reader>(QStringLiteral("大漠孤烟.txt"), velmora::bench::makeNovel());
    }
    return *readerInstance();
}

Reader& untitledReader() {
    if (!untitledInstance()) {
        untitledInstance() = std::make_unique<Reader>(QStringLiteral("无题.txt"),
                                                      velmora::bench::makeUntitledNovel());
    }
    return *untitledInstance();
}

void BM_ContinueReadingToChapterOnScreen(benchmark::State& state) {
    Reader& r = reader();
    const qint64 resident = r.continueReadingTimed(state, 2500, 10);
    const double limit = 3.0 * static_cast<double>(r.fileSize) + 60.0 * 1024 * 1024;
    state.counters["chapters"] = r.record->nChapterCount;
    state.counters["rss_MB"] = static_cast<double>(resident) / (1024 * 1024);
    state.counters["rss_goal_MB"] = limit / (1024 * 1024);
    state.counters["file_MB"] = static_cast<double>(r.fileSize) / (1024 * 1024);
}
BENCHMARK(BM_ContinueReadingToChapterOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `velReader PATH` does in the running program: the book is already on
// the rack, so it is found and opened.
void BM_OpenFileFromCommandLine(benchmark::State& state) {
    Reader& r = reader();
    for (auto _ : state) {
        state.PauseTiming();
        r.view()->CloseBook();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        r.frame->OpenFile(r.bookPath);
        r.paint();
    }
}
BENCHMARK(BM_OpenFileFromCommandLine)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageTurn(benchmark::State& state) {
    Reader& r = reader();
    if (!r.view()->isOpen()) {
        r.view()->OpenBook(*r.record);
    }
    qint32 chapter = 100;
    r.view()->ShowChapter(chapter);
    for (auto _ : state) {
        const QScrollBar* bar = r.view()->verticalScrollBar();
        if (bar->pageStep() >= bar->maximum() - bar->value()) {
            // Only turns within a chapter count here.
            state.PauseTiming();
            r.view()->ShowChapter(++chapter);
            state.ResumeTiming();
        }
        r.view()->OnNextPage();
        r.paint();
    }
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChapterJoin(benchmark::State& state) {
    Reader& r = reader();
    if (!r.view()->isOpen()) {
        r.view()->OpenBook(*r.record);
    }
    qint32 chapter = 1000;
    for (auto _ : state) {
        state.PauseTiming();
        r.view()->ShowChapter(chapter++);
        r.view()->verticalScrollBar()->setValue(r.view()->verticalScrollBar()->maximum());
        state.ResumeTiming();
        r.view()->ShowJoined(true);
        r.paint();
    }
}
BENCHMARK(BM_ChapterJoin)->Unit(benchmark::kMillisecond)->UseRealTime();

// "继续阅读" on the book without titles to a position in its middle, to the
// page painted; the resident memory with the book open.
void BM_OpenUntitledToPagePainted(benchmark::State& state) {
    Reader& r = untitledReader();
    // A position in the middle of the book, as the view stores it.
    r.view()->OpenBook(*r.record);
    r.view()->restoreReadingLine(static_cast<int>(r.fileSize / 2));
    r.view()->CloseBook();
    const qint64 resident = r.continueReadingTimed(state, 1, r.record->nFirstLine);
    state.counters["chapters"] = r.record->nChapterCount;
    state.counters["rss_MB"] = static_cast<double>(resident) / (1024 * 1024);
    state.counters["file_MB"] = static_cast<double>(r.fileSize) / (1024 * 1024);
}
BENCHMARK(BM_OpenUntitledToPagePainted)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

// Runs `step` on the open book without titles once per iteration, painting
// after each; reports the slowest step as well, since every one must be quick.
template <typename Step>
void untitledSteps(benchmark::State& state, Step step) {
    Reader& r = untitledReader();
    if (!r.view()->isOpen()) {
        r.view()->OpenBook(*r.record);
    }
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        step(*r.view());
        r.paint();
        worst = std::max(worst, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worst;
}

// Page Down through the book without titles.
void BM_UntitledPageTurn(benchmark::State& state) {
    untitledSteps(state, [](CVelReaderView& view) { view.OnNextPage(); });
}
BENCHMARK(BM_UntitledPageTurn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

// Scrolling by 40 lines at a time (a dragged scroll bar, the wheel).
void BM_UntitledScroll40Lines(benchmark::State& state) {
    untitledSteps(state, [](CVelReaderView& view) { view.scrollLines(40); });
}
BENCHMARK(BM_UntitledScroll40Lines)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(500);

// Automatic scrolling, one tick at a time.
void BM_UntitledAutoScrollTick(benchmark::State& state) {
    untitledSteps(state, [](CVelReaderView& view) { view.OnAutoScrollTimer(); });
}
BENCHMARK(BM_UntitledAutoScrollTick)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2000);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    // Settings, data and the single-instance files stay out of the user's folders.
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
    untitledInstance().reset();
    return 0;
}
