// Opening the generated 50 MB novel in the reading window with each feature
// of the reader's own in use, against plain opening in the same run: 1,000
// bookmarks of the book in the bookmark file, a chapter rule of the user's
// own, Traditional display, and all three. "继续阅读" to the first chapter
// painted, the book's file already in the page cache. Then converting the
// book's largest chapter to Traditional, and the text laid out at once in a
// chapter shown in pieces. Offscreen, with private data folders.
#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <memory>

#include "bench/reader/BenchSupport.h"
#include "shared/platform/IniFile.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/rack/BookFile.h"
#include "velreader/rack/BookmarkStore.h"
#include "velreader/rack/ChapterRuleStore.h"
#include "velreader/speech/ReadAloud.h"
#include "velreader/speech/SpeechDispatcherBackend.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/ChapterScanner.h"
#include "velreader/text/DisplayText.h"
#include "velreader/text/ScriptConverter.h"
#include "velreader/view/CVelReaderView.h"

namespace {

enum Feature { kBookmarks = 1, kRule = 2, kTraditional = 4 };

// Says nothing; notes when the first sentence was handed over.
class SilentSpeech final : public SpeechBackend {
public:
    static inline QElapsedTimer* clock = nullptr;
    static inline qint64 queuedAt = -1;

    bool open(QString&) override { return true; }
    int speak(const QString&) override {
        if (queuedAt < 0 && clock) {
            queuedAt = clock->nsecsElapsed();
        }
        return 1;
    }
    void cancel() override {}
    void setRate(int) override {}
};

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
        options.speechBackend = [] { return std::make_unique<SilentSpeech>(); };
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

// "朗读" clicked to the first sentence handed to the speech service, with the
// book open in the middle of a chapter (the service itself stood in for).
void BM_ReadAloudStartToFirstSentenceQueued(benchmark::State& state) {
    Reader& r = reader();
    r.use(0);
    emit r.frame->bookrack()->continueReading(r.recordId);
    r.frame->readingView()->ShowChapter(2500);
    r.frame->readingView()->scrollLines(10);
    QAction* readAloud = r.frame->action(CMainFrame::ID_READ_ALOUD);
    QElapsedTimer clock;
    SilentSpeech::clock = &clock;
    double worst = 0;
    for (auto _ : state) {
        state.PauseTiming();
        r.frame->StopReadingAloud();
        r.frame->readingView()->ShowChapter(2500);
        r.frame->readingView()->scrollLines(10);
        QCoreApplication::processEvents();
        SilentSpeech::queuedAt = -1;
        state.ResumeTiming();
        clock.start();
        readAloud->trigger();
        state.PauseTiming();
        worst = std::max(worst, SilentSpeech::queuedAt / 1e6);
        state.ResumeTiming();
    }
    r.frame->StopReadingAloud();
    state.counters["max_ms_to_queued"] = worst;
}
BENCHMARK(BM_ReadAloudStartToFirstSentenceQueued)->Unit(benchmark::kMillisecond)->UseRealTime();

// The real service's part on the first click: connecting to a running
// speech-dispatcher and queueing a sentence. The service is started for the
// run (on the private runtime folder) and ended after it. Only with
// VELMORA_BENCH_SPEECH=1: a service that stops answering (its output module
// dying without a sound device) leaves libspeechd waiting for ever.
void BM_SpeechServiceConnectAndQueue(benchmark::State& state) {
    if (qEnvironmentVariable("VELMORA_BENCH_SPEECH") != u"1") {
        state.SkipWithError("set VELMORA_BENCH_SPEECH=1 to talk to the real service");
        return;
    }
    const QString folder =
        qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/speech-dispatcher");
    const QString socket = folder + QStringLiteral("/speechd.sock");
    QDir().mkpath(folder);
    QProcess server;
    server.start(QStringLiteral("/usr/bin/speech-dispatcher"),
                 {QStringLiteral("-s"), QStringLiteral("-c"), QStringLiteral("unix_socket"),
                  QStringLiteral("-S"), socket});
    if (!server.waitForStarted(5000)) {
        state.SkipWithError("speech-dispatcher cannot be started");
        return;
    }
    for (int k = 0; k < 100 && !QFile::exists(socket); ++k) {
        QThread::msleep(50);
    }
    for (auto _ : state) {
        SpeechDispatcherBackend backend;
        QString reason;
        if (!backend.open(reason) || backend.speak(QStringLiteral("第一句。")) < 0) {
            state.SkipWithError("the service refused");
            break;
        }
        state.PauseTiming();
        backend.cancel();
        state.ResumeTiming();
    }
    server.terminate();
    if (!server.waitForFinished(2000)) {
        server.kill();
        server.waitForFinished(2000);
    }
}
BENCHMARK(BM_SpeechServiceConnectAndQueue)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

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
