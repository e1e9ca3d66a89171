// The reading window with a 50 MB novel: "继续阅读" to the chapter on screen,
// opening a file given on the command line, one page turn, one chapter join,
// and the resident memory with the book open. Runs on the offscreen platform
// unless another one is chosen, with private data folders.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>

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
    QString bookPath = dir.filePath(QStringLiteral("大漠孤烟.txt"));
    qint64 fileSize = 0;
    std::unique_ptr<CMainFrame> frame;
    FileData* record = nullptr;
    BookRack::RecordId recordId = 0;

    Reader() {
        const QByteArray novel = velmora::bench::makeNovel();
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
};

// Ends with main(), before the application object.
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

void BM_ContinueReadingToChapterOnScreen(benchmark::State& state) {
    Reader& r = reader();
    qint64 resident = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.view()->CloseBook();
        r.record->nCurChapter = 2500;
        r.record->bJoined = 0;
        r.record->nFirstLine = 10;
        r.frame->tabs()->setCurrentIndex(CMainFrame::kBookrackTab);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        emit r.frame->bookrack()->continueReading(r.recordId);
        r.paint();
        state.PauseTiming();
        QCoreApplication::processEvents();
        resident = statusField("VmRSS");
        state.ResumeTiming();
    }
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
    return 0;
}
