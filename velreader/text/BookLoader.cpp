#include "velreader/text/BookLoader.h"

#include <QFile>
#include <QFileInfo>

#include <optional>

#include "velreader/rack/BookFile.h"
#include "velreader/text/LargeBuffer.h"
#include "velreader/text/MappedBookFile.h"

namespace {

QString readFailed() {
    return QStringLiteral("读取失败");
}

// The text of the open file: mapped where it can be, else read (an empty
// file, some network and virtual file systems); nothing when reading fails.
std::optional<BookText> readText(QFile& file, qint64 size, const EncodingChoice& choice) {
    if (std::shared_ptr<const MappedBookFile> mapped = MappedBookFile::map(file.handle(), size)) {
        return BookText::fromMappedFile(std::move(mapped), choice);
    }
    QByteArray raw = makeLargeBuffer(size);
    const qint64 got = size > 0 ? file.read(raw.data(), size) : 0;
    if (got < 0) {
        return std::nullopt;
    }
    raw.truncate(got);  // the file may have shrunk since its size was taken
    return BookText::fromFileBytes(std::move(raw), choice);
}

}  // namespace

BookLoadResult BookLoader::load(const QString& path, const EncodingChoice& choice) {
    // Only regular files: opening a pipe or a device could block or never end.
    if (!QFileInfo(path).isFile()) {
        return {false, {}, cannotOpenBookFile(path)};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {false, {}, cannotOpenBookFile(path)};
    }
    const qint64 size = file.size();
    if (size > kMaxTextLength) {
        return {false, {}, readFailed()};
    }
    std::optional<BookText> text = readText(file, size, choice);
    if (!text || text->bytes().size() > kMaxTextLength) {
        return {false, {}, readFailed()};
    }
    return {true, std::move(*text), {}};
}
