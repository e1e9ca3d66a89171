// Writes the books that scripts/measure-reader opens with the real program:
//
//     reader_bench_books FOLDER
//
// novel-utf8.txt   about 50 MB of UTF-8 in 5,000 chapters
// novel-gbk.txt    the same novel as GB18030 bytes (about 35 MB)
// untitled.txt     about 35 MB of UTF-8 without a single title line
// small.txt        a novel of about 5 MB of UTF-8
// Files that exist already are left alone, so repeated runs cost nothing.
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <functional>

#include "bench/reader/BenchSupport.h"
#include "velreader/text/Gb18030Encoder.h"

namespace {

bool writeOnce(const QDir& folder, const char* name, const std::function<QByteArray()>& make) {
    const QString path = folder.filePath(QString::fromLatin1(name));
    if (QFileInfo::exists(path)) {
        return true;
    }
    const QByteArray bytes = make();
    QFile file(path + QStringLiteral(".part"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush()) {
        return false;
    }
    file.close();
    return QFile::rename(file.fileName(), path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    using velmora::bench::makeNovel;
    const bool ok =
        writeOnce(folder, "novel-utf8.txt", [] { return makeNovel(); }) &&
        writeOnce(folder, "novel-gbk.txt",
                  [] { return Gb18030Encoder::fromUtf8(makeNovel()).value_or(QByteArray()); }) &&
        writeOnce(folder, "untitled.txt", [] { return velmora::bench::makeUntitledNovel(); }) &&
        writeOnce(folder, "small.txt", [] { return makeNovel(5 * 1000 * 1000); });
    if (!ok) {
        std::fprintf(stderr, "cannot write the books in %s\n", argv[1]);
        return 1;
    }
    return 0;
}
