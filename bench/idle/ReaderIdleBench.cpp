// What the reader costs while nothing happens: the bookrack, and a book of
// 200 chapters open, each shown on the offscreen platform and left idle for
// 10 s (see IdleMeasure.h for the figures).
#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>

#include <memory>

#include "bench/idle/IdleMeasure.h"
#include "bench/support/QtBenchMain.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/CMainFrame.h"

using namespace velmora::bench;

namespace {

struct ReaderProgram {
    QTemporaryDir dir;
    // Initialized from dir, so it must stay declared after it; frame comes last and is therefore
    // destroyed before the folder is removed.
    QString book = dir.filePath(QStringLiteral("书.txt"));
    std::unique_ptr<CMainFrame> frame;

    ReaderProgram() {
        // Has to run before the window is built, so that the window starts with these fonts, texts
        // and server settings.
        quietEnvironment();
        QFile file(book);
        QByteArray text;
        for (int i = 1; i <= 200; ++i) {
            text += QStringLiteral("第%1章 标题\r\n").arg(i).toUtf8();
            // Forty lines under each heading, so the book has 200 * 41 = 8200 lines.
            text += QStringLiteral("　　正文，正文，正文。\r\n").repeated(40).toUtf8();
        }
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            qFatal("cannot write the benchmark book");
        }
        // Flushes what is still buffered, so ImportBook finds the whole text on the disk.
        file.close();
        CMainFrame::Options options;
        options.rackPath = dir.filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = dir.filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        frame = std::make_unique<CMainFrame>(options);
        frame->resize(1000, 700);
        frame->show();
        frame->bookrack()->ImportBook(book);
        runEventsFor(kSettleMs);
    }
};

ReaderProgram& readerProgram() {
    static ReaderProgram* program = nullptr;
    if (!program) {
        // Kept by pointer and deleted through releaseBeforeExit; a static object would be
        // destroyed only after main has returned.
        program = new ReaderProgram;
        releaseBeforeExit([] { delete program; });
    }
    return *program;
}

void BM_ReaderBookrack(benchmark::State& state) {
    ReaderProgram& program = readerProgram();
    // The window is shared with BM_ReaderBookOpen, so the tab is chosen here and not taken as
    // found.
    program.frame->tabs()->setCurrentIndex(0);
    measureIdle(state);
}
// One iteration already idles for kIdleMs, and measureIdle overwrites its counters on each pass,
// so more would only lengthen the run.
BENCHMARK(BM_ReaderBookrack)->Iterations(1)->Unit(benchmark::kSecond);

void BM_ReaderBookOpen(benchmark::State& state) {
    ReaderProgram& program = readerProgram();
    if (!program.frame->OpenFile(program.book)) {
        state.SkipWithError("the book did not open");
        return;
    }
    measureIdle(state);
}
BENCHMARK(BM_ReaderBookOpen)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
