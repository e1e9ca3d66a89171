// Loading a book (reading, encoding detection, conversion to GB18030) and
// cutting it into chapters, for 20 MB files of hostile shapes against 20 MB
// of a normal novel. No shape may cost more than a few times the novel:
// compare each `ms` with the novel's of the same step (goal: within 3x).
//
// Shapes: a title candidate on every line, a line break on every byte, no
// line break at all, bytes that are no UTF-8 anywhere, UTF-8 spoiled by its
// last byte (read as UTF-8 with one replacement), and long runs of one
// byte (a GBK lead byte, 第 without a line break, blanks after each break).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <string>

#include "bench/reader/BenchSupport.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/ChapterScanner.h"

namespace {

constexpr qsizetype kSize = 20 * 1000 * 1000;

QByteArray repeated(const QByteArray& piece) {
    QByteArray out;
    out.reserve(kSize + piece.size());
    while (out.size() < kSize) {
        out += piece;
    }
    out.truncate(kSize);
    return out;
}

const std::map<std::string, std::function<QByteArray()>>& shapes() {
    static const std::map<std::string, std::function<QByteArray()>> all = {
        {"novel", [] { return velmora::bench::makeNovel(kSize); }},
        // GB18030 bytes of "第1章 标题" on every line, CR LF.
        {"title_every_line",
         [] {
             return repeated(
                 "\xB5\xDA"
                 "1\xD5\xC2 \xB1\xEA\xCC\xE2\r\n");
         }},
        // 第 and no chapter word on every line, LF only.
        {"di_every_line", [] { return repeated("\xB5\xDA\xD2\xBB\xCC\xEC\n"); }},
        {"cr_every_byte", [] { return repeated("\r"); }},
        {"lf_every_byte", [] { return repeated("\n"); }},
        {"blanks_after_breaks", [] { return repeated("\n" + QByteArray(78, ' ') + "\xB5\xDA"); }},
        {"no_line_break", [] { return repeated("\xD5\xFD\xCE\xC4\xA3\xAC"); }},
        {"di_run", [] { return repeated("\xB5\xDA"); }},
        {"lead_byte_run", [] { return repeated("\xB5"); }},
        {"invalid_utf8", [] { return repeated("\xFF\xC0\x80\xED\xA0\x80"); }},
        {"utf8_spoiled_at_end",
         [] {
             QByteArray text = velmora::bench::makeNovel(kSize);
             text.back() = '\xFF';
             return text;
         }},
        {"nul_run", [] { return repeated(QByteArray(1, '\0')); }},
    };
    return all;
}

// The shape written to a file once per process.
QString bookFile(const std::string& shape) {
    static QTemporaryDir dir;
    static std::map<std::string, QString> written;
    if (const auto it = written.find(shape); it != written.end()) {
        return it->second;
    }
    const QString path = dir.filePath(QString::fromStdString(shape) + QStringLiteral(".txt"));
    QFile file(path);
    const QByteArray bytes = shapes().at(shape)();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the benchmark book");
    }
    written.emplace(shape, path);
    return path;
}

void BM_Load(benchmark::State& state, const std::string& shape) {
    const QString path = bookFile(shape);
    for (auto _ : state) {
        const BookLoadResult loaded = BookLoader::load(path);
        if (!loaded.ok) {
            state.SkipWithError("the book did not load");
            return;
        }
        benchmark::DoNotOptimize(loaded.text.bytes().constData());
    }
}

void BM_Chapters(benchmark::State& state, const std::string& shape) {
    const BookLoadResult loaded = BookLoader::load(bookFile(shape));
    for (auto _ : state) {
        const ChapterTable table = ChapterScanner::ScanChapters(loaded.text.bytes());
        state.counters["chapters"] = double(table.count());
    }
}

const bool registered = [] {
    for (const auto& [name, make] : shapes()) {
        benchmark::RegisterBenchmark(("Load/" + name).c_str(), BM_Load, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Chapters/" + name).c_str(), BM_Chapters, name)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
