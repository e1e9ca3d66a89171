// Encoding detection of 50 MB books and what it adds to the first page.
//
// Detect/SHAPE: finding the encoding of the mapped file alone (goal 10 ms).
// Load/SHAPE: reading the file as the reader opens a book, detection and
// conversion to GB18030 included; LoadChosen/SHAPE: the same with the
// encoding chosen (no detection). Load - LoadChosen is the time detection
// adds to the first page.
//
// Shapes: GB18030, Big5 and UTF-16LE without a byte-order mark (the books of
// most Chinese readers), Big5-HKSCS with Hong Kong characters on every line
// (the text uchardet finds hardest), UTF-8, and Big5 after 1 MB of ASCII.
//
// OneLine/*: a 50 MB GB18030 book without a single line break in the reading
// window: opening it to its first page painted, and turning its pages.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <iconv.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "bench/reader/BenchSupport.h"
#include "bench/support/QtBenchMain.h"
#include "shared/platform/Gb18030.h"
#include "velreader/bookrack/CMainPageView.h"
#include "velreader/frame/CMainFrame.h"
#include "velreader/text/BookLoader.h"
#include "velreader/text/EncodingDetector.h"
#include "velreader/text/MappedBookFile.h"
#include "velreader/view/CVelReaderView.h"

namespace {

constexpr qsizetype kSize = 50 * 1000 * 1000;

// The benchmark novel (makeNovel) in Traditional characters: its pool of
// characters, title and decoy lines, character by character.
QString traditional(const QString& simplified) {
    // The two strings are matched by position, so they must stay equally long and in the same
    // order: a character added to one needs its partner at the same place in the other.
    static const QHash<QChar, QChar> table = [] {
        const QString from = QStringLiteral(
            "这个们来时为说国着里后会过对发当没还种开总从现动头经长儿爱给间两亲进话与烟风云涌谁几问"
            "写学"
            "无");
        const QString to = QStringLiteral(
            "這個們來時為說國著裡後會過對發當沒還種開總從現動頭經長兒愛給間兩親進話與煙風雲湧誰幾問"
            "寫學"
            "無");
        QHash<QChar, QChar> map;
        for (qsizetype k = 0; k < from.size(); ++k) {
            map.insert(from[k], to[k]);
        }
        return map;
    }();
    QString text = simplified;
    for (QChar& c : text) {
        // A character without an entry is its own default and stays as it is, which covers
        // punctuation, line breaks and characters that both scripts share.
        c = table.value(c, c);
    }
    return text;
}

QByteArray iconvEncoded(const QString& text, const char* encoding) {
    const QByteArray utf8 = text.toUtf8();
    iconv_t cd = iconv_open(encoding, "UTF-8");
    // Roomy enough for the double-byte encodings used here: a Chinese character of three UTF-8
    // bytes becomes two, and an ASCII byte stays one.
    QByteArray out(2 * utf8.size() + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(utf8.constData());
    size_t inLeft = static_cast<size_t>(utf8.size());
    char* dst = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    // The descriptor is tested first, so iconv() never runs on a failed one. iconv() also returns
    // -1 for a character the target encoding lacks; such a character missing from the table in
    // traditional() stops the benchmark here.
    if (cd == reinterpret_cast<iconv_t>(-1) ||
        iconv(cd, &in, &inLeft, &dst, &outLeft) == static_cast<size_t>(-1)) {
        qFatal("cannot make the %s book", encoding);
    }
    iconv_close(cd);
    // iconv() has moved dst past the last byte it wrote, so the distance from the start is the
    // encoded length.
    out.truncate(dst - out.data());
    return out;
}

// The text behind all the shapes and the one-line book, made once. It may be shorter than kSize
// because the encoded bytes are repeated up to that size later.
const QString& novel() {
    static const QString text = QString::fromUtf8(velmora::bench::makeNovel(kSize / 2));
    return text;
}

// Hong Kong characters, one every line.
QString hongKongNovel() {
    QString text = traditional(novel());
    const QString words = QStringLiteral("嘅咗啲嗰喺哋嘢");
    qsizetype k = 0;
    // The search resumes at at + 2, behind the line break and the character just inserted after
    // it. The seven words are used in turn, and the first line gets none.
    for (qsizetype at = text.indexOf(u'\n'); at >= 0; at = text.indexOf(u'\n', at + 2)) {
        text.insert(at + 1, words[k++ % words.size()]);
    }
    return text;
}

// The bytes of a book and the encoding they are written in, which the benchmarks compare with what
// was detected or loaded.
struct Shape {
    std::function<QByteArray()> make;
    TextEncoding encoding;
};

const std::map<std::string, Shape>& shapes() {
    static const std::map<std::string, Shape> all = {
        {"gb18030", {[] { return velmora::platform::toGb18030(novel()); }, TextEncoding::Gb18030}},
        {"big5", {[] { return iconvEncoded(traditional(novel()), "BIG5"); }, TextEncoding::Big5}},
        {"big5_hkscs",
         {[] { return iconvEncoded(hongKongNovel(), "BIG5-HKSCS"); }, TextEncoding::Big5Hkscs}},
        {"utf16le_no_bom",
         {[] {
              // QStringEncoder writes a byte-order mark only when asked to by a flag, so these
              // bytes begin with the text itself.
              QStringEncoder encoder(QStringConverter::Utf16LE);
              return QByteArray(encoder.encode(novel()));
          },
          TextEncoding::Utf16Le}},
        {"utf8", {[] { return novel().toUtf8(); }, TextEncoding::Utf8}},
        {"big5_after_ascii",
         {[] {
              QByteArray preface;
              // ASCII bytes read the same in Big5, GB18030 and UTF-8, so the first megabyte holds
              // nothing that tells these encodings apart.
              while (preface.size() < 1000 * 1000) {
                  preface += "Downloaded from a site that keeps every chapter. Read it online.\r\n";
              }
              return preface + iconvEncoded(traditional(novel()), "BIG5");
          },
          TextEncoding::Big5}},
    };
    return all;
}

QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

// The shape written to a file once per process, about 50 MB.
QString bookFile(const std::string& shape) {
    static std::map<std::string, QString> written;
    if (const auto it = written.find(shape); it != written.end()) {
        return it->second;
    }
    const QString path = folder().filePath(QString::fromStdString(shape) + QStringLiteral(".txt"));
    QFile file(path);
    QByteArray bytes = shapes().at(shape).make();
    // Doubles the bytes until the rest is smaller than what is there: 20 MB grows to 40 and then
    // takes 10 more. The cut counts bytes, so the last character may be split. Bytes already
    // longer than kSize are left whole.
    while (bytes.size() < kSize) {
        bytes += bytes.first(std::min(bytes.size(), kSize - bytes.size()));
    }
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write the benchmark book");
    }
    written.emplace(shape, path);
    return path;
}

void BM_Detect(benchmark::State& state, const std::string& shape) {
    QFile file(bookFile(shape));
    if (!file.open(QIODevice::ReadOnly)) {
        state.SkipWithError("cannot open the book");
        return;
    }
    // Mapped once outside the loop, so the timing holds detection and not the opening of the file.
    const std::shared_ptr<const MappedBookFile> mapped =
        MappedBookFile::map(file.handle(), file.size());
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        const TextEncoding found = EncodingDetector::detect(mapped->bytes());
        worst = std::max(worst, static_cast<double>(timer.nsecsElapsed()) / 1e6);
        // A wrong answer ends the benchmark with an error, so a fast but mistaken detection does
        // not pass for a good figure.
        if (!(found == shapes().at(shape).encoding)) {
            state.SkipWithError("detected another encoding");
            return;
        }
    }
    state.counters["worst_ms"] = worst;
    state.counters["goal_ms"] = 10;
}

void BM_Load(benchmark::State& state, const std::string& shape, bool chosen) {
    const QString path = bookFile(shape);
    const EncodingChoice choice =
        chosen ? EncodingChoice(shapes().at(shape).encoding) : EncodingChoice();
    for (auto _ : state) {
        const BookLoadResult loaded = BookLoader::load(path, choice);
        // Checked with a chosen encoding as well as a detected one, so both variants are known to
        // have converted from the same encoding before their times are subtracted.
        if (!loaded.ok || !(loaded.text.encoding() == shapes().at(shape).encoding)) {
            state.SkipWithError("the book did not load as it was written");
            return;
        }
        benchmark::DoNotOptimize(loaded.text.bytes().constData());
    }
}

// The reading window with the book of one line on its bookrack.
struct OneLineReader {
    QString path = folder().filePath(QStringLiteral("一行.txt"));
    std::unique_ptr<CMainFrame> frame;
    FileData* record = nullptr;
    BookRack::RecordId id = 0;

    OneLineReader() {
        QString line = novel();
        // Both kinds of line break go before the text is encoded and repeated, so the repeats add
        // none either.
        line.remove(u'\r');
        line.remove(u'\n');
        QByteArray bytes = velmora::platform::toGb18030(line);
        while (bytes.size() < kSize) {
            bytes += bytes.first(std::min(bytes.size(), kSize - bytes.size()));
        }
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            qFatal("cannot write the benchmark book");
        }
        // QFile buffers its writes; closing puts the whole book on disk before the import reads
        // it.
        file.close();
        CMainFrame::Options options;
        options.rackPath = folder().filePath(QStringLiteral("bookrack.rack"));
        options.settingsPath = folder().filePath(QStringLiteral("profile.ini"));
        options.versionCheck = false;
        options.hotKey = false;
        frame = std::make_unique<CMainFrame>(options);
        frame->resize(1000, 700);
        frame->show();
        QCoreApplication::processEvents();
        record = frame->bookrack()->ImportBook(path);
        // The rack file lies in this run's temporary folder, so the book just imported is the one
        // at index 0.
        id = frame->bookrack()->rack().idAt(0);
    }
    CVelReaderView* view() const { return frame->readingView(); }
    // repaint() paints before it returns, whereas update() would only schedule it; the timed loops
    // count on this to include the painting.
    void paint() const { view()->viewport()->repaint(); }
};

// Built on first use, so a run filtered to other benchmarks opens no window. Deletion is handed to
// releaseBeforeExit because widgets must not outlive the QApplication.
OneLineReader& oneLine() {
    static OneLineReader* reader = [] {
        auto* made = new OneLineReader;
        velmora::bench::releaseBeforeExit([made] { delete made; });
        return made;
    }();
    return *reader;
}

// "继续阅读" to the first page painted, from the middle of the book.
void BM_OneLineOpenToPagePainted(benchmark::State& state) {
    OneLineReader& r = oneLine();
    // Puts the reading position at 25,000,000, half of the book's size, before the timed loop
    // opens it again.
    r.view()->OpenBook(*r.record);
    r.view()->restoreReadingLine(static_cast<int>(kSize / 2));
    r.view()->CloseBook();
    for (auto _ : state) {
        // Closing the book and handling the events this leaves behind stay out of the time; the
        // timed part starts with the book closed.
        state.PauseTiming();
        r.view()->CloseBook();
        QCoreApplication::processEvents();
        state.ResumeTiming();
        emit r.frame->bookrack()->continueReading(r.id);
        r.paint();
    }
    state.counters["chapters"] = r.record->nChapterCount;
}

void BM_OneLinePageTurn(benchmark::State& state) {
    OneLineReader& r = oneLine();
    // The opening benchmark leaves the book open when it ran before; when this one is run alone,
    // the book is opened here, outside the timing.
    if (!r.view()->isOpen()) {
        r.view()->OpenBook(*r.record);
    }
    double worst = 0;
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        r.view()->OnNextPage();
        r.paint();
        // The framework reports an average, which would hide one slow page among 300, so the
        // slowest turn with its repaint is kept too.
        worst = std::max(worst, static_cast<double>(timer.nsecsElapsed()) / 1e6);
    }
    state.counters["worst_ms"] = worst;
}

// Initializing this constant registers the benchmarks before main() runs. Only the table of shapes
// is built then; a book is made when a benchmark first asks for its file, and Detect, Load and
// LoadChosen share that file.
const bool registered = [] {
    for (const auto& [name, shape] : shapes()) {
        benchmark::RegisterBenchmark(("Detect/" + name).c_str(), BM_Detect, name)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Load/" + name).c_str(), BM_Load, name, false)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark(("LoadChosen/" + name).c_str(), BM_Load, name, true)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::RegisterBenchmark("OneLine/OpenToPagePainted", BM_OneLineOpenToPagePainted)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(3);
    benchmark::RegisterBenchmark("OneLine/PageTurn", BM_OneLinePageTurn)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(300);
    return true;
}();

}  // namespace
