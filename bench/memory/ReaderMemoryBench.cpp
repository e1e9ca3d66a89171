// The real velReader's resident memory against the size of the book it
// opens: after the first page is painted and at its peak, for books of 5, 50
// and 500 MB in UTF-8 and in GB18030 (each written into a temporary folder
// and deleted after), and with no book. Each figure is also given as a share
// of the file's size; the goals are a peak of at most 1.2 times the file on
// the 500 MB book and, next to another reader measured by hand on the same
// books, the resident memory after the first page.
//
//     bench_reader_memory [--benchmark_filter=500]
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

#include <optional>

#include "bench/reader/BenchSupport.h"
#include "bench/support/PrivateRun.h"
#include "support/NameLookups.h"
#include "velreader/text/Gb18030Encoder.h"

namespace {

constexpr int kPaintWaitMs = 120000;
constexpr int kSettleMs = 500;

struct Figures {
    double firstPageMs = 0;
    double firstPageMB = 0;  // resident after the first page: anonymous, file and shared
    double settledMB = 0;    // half a second later
    double peakMB = 0;       // the highest resident size of the run
};

double statusMB(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    const QByteArray prefix = QByteArray(field) + ':';
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(prefix)) {
            return line.mid(prefix.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

double residentMB(qint64 pid) {
    return statusMB(pid, "RssAnon") + statusMB(pid, "RssFile") + statusMB(pid, "RssShmem");
}

// Starts velReader (beside this program) on `book` in folders of its own,
// with the maker's pages on a closed local port, and takes its figures.
std::optional<Figures> measure(const QString& book) {
    QTemporaryDir root;
    QProcessEnvironment env = velmora::bench::privateEnvironment(root.path());
    QDir(root.path()).mkpath(QStringLiteral("config/velmora/velreader"));
    QFile profile(root.path() + QStringLiteral("/config/velmora/velreader/profile.ini"));
    if (profile.open(QIODevice::WriteOnly)) {
        profile.write("[server]\nsite_root=" +
                      QString::fromUtf16(velmora::test::kLocalSiteRoot).toUtf8() + '\n');
        profile.close();
    }
    env.insert(QStringLiteral("VELMORA_REPORT_FIRST_PAINT"), QStringLiteral("1"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    program.start(QCoreApplication::applicationDirPath() + QStringLiteral("/velReader"),
                  book.isEmpty() ? QStringList() : QStringList{book});
    if (!program.waitForStarted(10000)) {
        return std::nullopt;
    }
    const qint64 pid = program.processId();
    Figures figures;
    if (book.isEmpty()) {
        program.waitForFinished(1500);
        figures.firstPageMB = residentMB(pid);
    } else {
        QByteArray report;
        while (!report.contains('\n') && clock.elapsed() < kPaintWaitMs) {
            if (!program.waitForReadyRead(200) && program.state() == QProcess::NotRunning) {
                return std::nullopt;
            }
            report += program.readAllStandardOutput();
        }
        static const QRegularExpression kFigures(QStringLiteral(
            "first paint: (-?[\\d.]+) ms after start.*RssAnon (\\d+) kB, RssFile (\\d+) kB, "
            "RssShmem (\\d+) kB"));
        const QRegularExpressionMatch match = kFigures.match(QString::fromLatin1(report));
        if (!match.hasMatch()) {
            return std::nullopt;
        }
        figures.firstPageMs = match.captured(1).toDouble();
        figures.firstPageMB = (match.captured(2).toDouble() + match.captured(3).toDouble() +
                               match.captured(4).toDouble()) /
                              1024.0;
        program.waitForFinished(kSettleMs);
    }
    figures.settledMB = residentMB(pid);
    figures.peakMB = statusMB(pid, "VmHWM");
    ::kill(pid_t(pid), SIGTERM);
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return figures;
}

void ReaderMemory(benchmark::State& state) {
    const qsizetype megabytes = state.range(0);
    const bool gb18030 = state.range(1) != 0;
    QTemporaryDir folder;
    QString book;
    double fileMB = 0;
    if (megabytes > 0) {
        QByteArray bytes = velmora::bench::makeNovel(megabytes * 1000 * 1000);
        if (gb18030) {
            bytes = Gb18030Encoder::fromUtf8(bytes).value_or(QByteArray());
        }
        book = folder.filePath(QStringLiteral("book.txt"));
        QFile file(book);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            state.SkipWithError("cannot write the book");
            return;
        }
        fileMB = double(bytes.size()) / (1024.0 * 1024.0);
    }
    Figures last;
    for (auto _ : state) {
        const std::optional<Figures> figures = measure(book);
        if (!figures) {
            state.SkipWithError("velReader did not paint the book");
            return;
        }
        last = *figures;
        state.SetIterationTime(last.firstPageMs / 1000.0);
    }
    state.counters["file_MB"] = fileMB;
    state.counters["first_page_MB"] = last.firstPageMB;
    state.counters["settled_MB"] = last.settledMB;
    state.counters["peak_MB"] = last.peakMB;
    state.counters["first_page_ms"] = last.firstPageMs;
    if (fileMB > 0) {
        state.counters["first_page_per_file"] = last.firstPageMB / fileMB;
        state.counters["peak_per_file"] = last.peakMB / fileMB;
    }
}

}  // namespace

// Arguments: the book's size in MB (0: no book), and 1 for GB18030 bytes.
BENCHMARK(ReaderMemory)
    ->ArgNames({"MB", "gb18030"})
    ->Args({0, 0})
    ->Args({5, 0})
    ->Args({50, 0})
    ->Args({50, 1})
    ->Args({500, 0})
    ->Args({500, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
