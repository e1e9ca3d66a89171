#include "velreader/bookrack/BookRack.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include "shared/platform/ProgramFolders.h"
#include "shared/platform/RegularFile.h"

using velmora::platform::WriteResult;

BookRack::BookRack(QString path) : m_strPath(std::move(path)) {}

QString BookRack::defaultPath() {
    return QDir(velmora::platform::dataDir(QString::fromLatin1(velmora::platform::kReaderProgram)))
        .filePath(QStringLiteral("bookrack.rack"));
}

namespace {

// Far beyond any real rack (about two million books); only a runaway file
// reaches it.
constexpr qint64 kMaxRackBytes = qint64(1) << 30;

}  // namespace

bool BookRack::LoadRack() {
    m_arrFiles.clear();
    // Read-only on purpose: a write-protected file still yields its books, and
    // the next save replaces it instead of losing them.
    // Only a regular file is read: a pipe or a device in its place would
    // block the start for ever, and is treated as an unreadable file.
    const velmora::platform::RegularFileRead read =
        velmora::platform::readRegularFile(m_strPath, kMaxRackBytes);
    if (read.outcome != velmora::platform::RegularFileRead::Outcome::Read) {
        return false;
    }
    const QByteArray& contents = read.bytes;
    const qsizetype count = contents.size() / FileData::kRecordSize;
    m_arrFiles.reserve(static_cast<size_t>(count));
    for (qsizetype i = 0; i < count; ++i) {
        add(FileData::fromBytes(contents.constData() + i * FileData::kRecordSize));
    }
    return true;
}

WriteResult BookRack::SaveRack() const {
    QByteArray contents(size() * FileData::kRecordSize, Qt::Uninitialized);
    char* out = contents.data();
    for (const Entry& book : m_arrFiles) {
        book.record->toBytes(out);
        out += FileData::kRecordSize;
    }
    return velmora::platform::writeFileAtomically(m_strPath, contents);
}

FileData* BookRack::find(RecordId id) const {
    const auto it = std::ranges::find(m_arrFiles, id, &Entry::id);
    return it == m_arrFiles.end() ? nullptr : it->record.get();
}

BookRack::RecordId BookRack::add(const FileData& record) {
    m_arrFiles.push_back({m_nextId, std::make_unique<FileData>(record)});
    return m_nextId++;
}

bool BookRack::remove(RecordId id) {
    return std::erase_if(m_arrFiles, [id](const Entry& book) { return book.id == id; }) > 0;
}
