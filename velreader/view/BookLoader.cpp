#include "velreader/view/BookLoader.h"

#include <QFile>
#include <QFileInfo>

#include "velreader/bookrack/BookFile.h"
#include "velreader/view/LargeBuffer.h"
#include "velreader/view/MappedBookFile.h"

namespace {

QString readFailed() {
    return QStringLiteral("读取失败");
}

}  // namespace

BookLoadResult BookLoader::load(const QString& path) {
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
    if (std::shared_ptr<const MappedBookFile> mapped = MappedBookFile::map(file.handle(), size)) {
        BookText text = BookText::fromMappedFile(std::move(mapped));
        if (text.bytes().size() > kMaxTextLength) {
            return {false, {}, readFailed()};
        }
        return {true, std::move(text), {}};
    }
    // Files that cannot be mapped (an empty one, some network and virtual
    // file systems) are read instead.
    QByteArray raw = makeLargeBuffer(size);
    const qint64 got = size > 0 ? file.read(raw.data(), size) : 0;
    if (got < 0) {
        return {false, {}, readFailed()};
    }
    raw.truncate(got);  // the file may have shrunk since its size was taken
    file.close();
    BookText text = BookText::fromFileBytes(std::move(raw));
    if (text.bytes().size() > kMaxTextLength) {
        return {false, {}, readFailed()};
    }
    return {true, std::move(text), {}};
}
