// The chapter scan of a book's GB18030 text: the chapters it finds must tile
// the text in order, and their titles must decode.
#include <QByteArray>

#include "fuzz/support/FuzzApplication.h"
#include "velreader/view/ChapterScanner.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    velmora::fuzz::ensureCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A QByteArray keeps the NUL after the text that the book's text has too.
    const QByteArray text(reinterpret_cast<const char*>(data), qsizetype(size));
    const ChapterTable table = ChapterScanner::ScanChapters(text);
    const auto length = static_cast<qint32>(text.size());
    const std::vector<ChapterRec>& chapters = table.chapters();
    qint32 previousStart = -1;
    for (size_t i = 0; i < chapters.size(); ++i) {
        const ChapterRec& c = chapters[i];
        FUZZ_CHECK(c.nIndex == qint32(i) + 1);
        FUZZ_CHECK(c.nStart > previousStart && c.nStart <= length);
        FUZZ_CHECK(c.nPrevStart == (i == 0 ? 0 : chapters[i - 1].nStart));
        FUZZ_CHECK(c.nEnd == (i + 1 < chapters.size() ? chapters[i + 1].nStart : length));
        FUZZ_CHECK(c.title.size() <= 80);
        previousStart = c.nStart;
    }
    const QStringList titles = ChapterRec::titleTexts(chapters);
    FUZZ_CHECK(titles.size() == qsizetype(chapters.size()));
    for (size_t i = 0; i < std::min<size_t>(chapters.size(), 4); ++i) {
        FUZZ_CHECK(chapters[i].titleText() == titles[qsizetype(i)]);
    }
    return 0;
}
