/*
 * Keeps the books in list order, writes them as fixed-size records, and carries their identities
 * in the side file. m_identitiesChanged ties the two files together: changes to identities set it,
 * and SaveRack() writes the side file only while it is set. For a book that was moved, findMoved()
 * gives the ID of its old record and relink() points that record at the new path.
 */
#include "velreader/rack/BookRack.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <utility>

#include "shared/platform/ProgramFolders.h"
#include "shared/platform/RegularFile.h"

using velmora::platform::WriteResult;

BookRack::BookRack(QString path)
    : m_strPath(std::move(path)), m_identityFile(BookIdentityFile::pathBeside(m_strPath)) {}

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
    // Whole records only: a file of two and a half records gives 2.
    const qsizetype count = contents.size() / FileData::kRecordSize;
    m_arrFiles.reserve(static_cast<size_t>(count));
    // Without the side file the identities are learnt again from the files.
    m_identityFile.load();
    for (qsizetype i = 0; i < count; ++i) {
        const FileData record =
            FileData::fromBytes(contents.constData() + i * FileData::kRecordSize);
        // A path absent from the side file gets an unknown identity, which learnIdentity() can
        // fill in later.
        add(record, m_identityFile.identities().value(record.path()));
    }
    // add() set the flag for each known identity, but these just came from the side file, so
    // nothing needs writing.
    m_identitiesChanged = false;
    return true;
}

WriteResult BookRack::SaveRack() const {
    QByteArray contents(size() * FileData::kRecordSize, Qt::Uninitialized);
    char* out = contents.data();
    for (const Entry& book : m_arrFiles) {
        book.record->toBytes(out);
        out += FileData::kRecordSize;
    }
    const WriteResult saved = velmora::platform::writeFileAtomically(m_strPath, contents);
    // When the bookrack itself could not be written, the side file is left alone and the flag
    // stays set for the next save.
    if (!saved || !m_identitiesChanged) {
        return saved;
    }
    BookIdentityFile::Identities identities;
    for (const Entry& book : m_arrFiles) {
        // The map is by path, so of two records with the same path the later one's identity is
        // written.
        identities.insert(book.record->path(), book.identity);
    }
    const WriteResult sideSaved = m_identityFile.save(identities);
    // A failed side file keeps the flag set, so the next save tries it again.
    m_identitiesChanged = !sideSaved;
    return sideSaved;
}

FileData* BookRack::find(RecordId id) const {
    const Entry* book = findEntry(id);
    return book ? book->record.get() : nullptr;
}

// Compares addresses, not contents: a copy of a record gives 0.
BookRack::RecordId BookRack::idOf(const FileData* record) const {
    const auto it =
        std::ranges::find(m_arrFiles, record, [](const Entry& book) { return book.record.get(); });
    return it == m_arrFiles.end() ? 0 : it->id;
}

const BookRack::Entry* BookRack::findEntry(RecordId id) const {
    const auto it = std::ranges::find(m_arrFiles, id, &Entry::id);
    return it == m_arrFiles.end() ? nullptr : &*it;
}

BookRack::Entry* BookRack::findEntry(RecordId id) {
    // The cast only takes off the const that as_const put on; this object is not const here.
    return const_cast<Entry*>(std::as_const(*this).findEntry(id));
}

BookRack::RecordId BookRack::add(const FileData& record, const BookIdentity& identity) {
    m_arrFiles.push_back({m_nextId, std::make_unique<FileData>(record), identity});
    // An unknown identity adds nothing to the side file, so it does not call for a write.
    m_identitiesChanged = m_identitiesChanged || identity.isKnown();
    return m_nextId++;
}

bool BookRack::remove(RecordId id) {
    const bool removed =
        std::erase_if(m_arrFiles, [id](const Entry& book) { return book.id == id; }) > 0;
    m_identitiesChanged = m_identitiesChanged || removed;
    return removed;
}

BookIdentity BookRack::identity(RecordId id) const {
    const Entry* book = findEntry(id);
    return book ? book->identity : BookIdentity();
}

bool BookRack::setIdentity(RecordId id, const BookIdentity& identity) {
    Entry* book = findEntry(id);
    // An equal identity leaves the flag alone and spares a needless write.
    if (!book || book->identity == identity) {
        return false;
    }
    book->identity = identity;
    m_identitiesChanged = true;
    return true;
}

// Whether the identity is known is asked before the file is touched, so a book already known costs
// no disk access.
bool BookRack::learnIdentity(qsizetype index) {
    if (index < 0 || index >= size() || entry(index).identity.isKnown()) {
        return false;
    }
    const BookIdentity seen = BookIdentity::ofFile(at(index)->path());
    return seen.isKnown() && setIdentity(idAt(index), seen);
}

BookRack::RecordId BookRack::findMoved(const BookIdentity& identity) const {
    if (!identity.isKnown()) {
        return 0;
    }
    for (const Entry& book : m_arrFiles) {
        // The stored identities are compared first, so only a match has its file read. A record
        // whose own path still holds the book is passed over: the other file is then a copy, not a
        // move. The first match in list order wins.
        if (book.identity == identity && BookIdentity::ofFile(book.record->path()) != identity) {
            return book.id;
        }
    }
    return 0;
}

void BookRack::relink(RecordId id, const QString& path, const BookIdentity& identity) {
    Entry* book = findEntry(id);
    if (!book) {
        return;
    }
    const FileData imported = FileData::forImport(path);
    // Only the name and path arrays are copied over, each whole. The record's other fields stay,
    // and so does the object itself, so its ID and pointers to it remain valid.
    std::memcpy(book->record->szName, imported.szName, sizeof imported.szName);
    std::memcpy(book->record->szPath, imported.szPath, sizeof imported.szPath);
    book->identity = identity;
    m_identitiesChanged = true;
}
