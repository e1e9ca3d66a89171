#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "shared/platform/AtomicFile.h"
#include "velreader/rack/BookIdentity.h"
#include "velreader/rack/BookIdentityFile.h"
#include "velreader/rack/FileData.h"

// The bookrack: the ordered list of imported books and the file that carries
// it from one run to the next. The file is the records one after another and
// nothing else; a trailing part shorter than one record is ignored.
//
// Records are separate heap objects, so a pointer to one (the open book's)
// stays valid while other books are added or removed. Everything that keeps
// a record for later (a list row, a signal) keeps its ID instead: two records
// may carry the same path (a hand-made or damaged file), so only the ID tells
// them apart, and the ID of a removed record finds nothing.
//
// Each record's book is also known by the identity of its file (size and
// key), kept in a side file beside the bookrack file, so that a book moved
// or renamed since is found again with its place.
class BookRack final {
    Q_DISABLE_COPY_MOVE(BookRack)

public:
    // Given out from 1 in increasing order and never reused while the program
    // runs; pointer-sized, so that a list row's user data holds it.
    using RecordId = quintptr;

    // `path` is the bookrack file; by default `bookrack.rack` in the reader's
    // data folder.
    explicit BookRack(QString path = defaultPath());

    static QString defaultPath();
    const QString& path() const { return m_strPath; }

    // Empties the list, then reads every whole record of the file in order,
    // and the identities kept beside it. Returns false, with the list empty,
    // when the file cannot be opened or read.
    bool LoadRack();
    // Writes every record in list order, then the identities when they
    // changed. A file is replaced only once the new contents are safely on
    // disk; on failure the previous file stays.
    velmora::platform::WriteResult SaveRack() const;

    qsizetype size() const { return static_cast<qsizetype>(m_arrFiles.size()); }
    FileData* at(qsizetype index) const { return entry(index).record.get(); }
    RecordId idAt(qsizetype index) const { return entry(index).id; }
    // The record with this ID, or null once it has been removed.
    FileData* find(RecordId id) const;
    // The ID of this very record, or 0 when it is not in the bookrack.
    RecordId idOf(const FileData* record) const;
    // Appends a record and returns its ID.
    RecordId add(const FileData& record, const BookIdentity& identity = {});
    // Removes and frees the record with this ID; false when there is none.
    bool remove(RecordId id);
    void clear() { m_arrFiles.clear(); }

    // The identity of the record's file when it was last read; unknown when
    // it never was (or there is no such record).
    BookIdentity identity(RecordId id) const;
    // False when it was known already, or there is no such record.
    bool setIdentity(RecordId id, const BookIdentity& identity);
    // Reads the identity of the file of the record at `index` when it is not
    // known yet and the file is there; true when it learnt one.
    bool learnIdentity(qsizetype index);
    // A record whose book has this identity and was moved away: its own path
    // holds the book no more. 0 when there is none.
    RecordId findMoved(const BookIdentity& identity) const;
    // Points the record at the book's file at `path`: its name and path
    // become those an import of the file gives, its place stays.
    void relink(RecordId id, const QString& path, const BookIdentity& identity);

private:
    struct Entry {
        RecordId id;
        std::unique_ptr<FileData> record;
        BookIdentity identity;
    };

    const Entry* findEntry(RecordId id) const;
    Entry* findEntry(RecordId id);

    const Entry& entry(qsizetype index) const { return m_arrFiles.at(static_cast<size_t>(index)); }

    QString m_strPath;
    BookIdentityFile m_identityFile;
    std::vector<Entry> m_arrFiles;
    RecordId m_nextId = 1;
    mutable bool m_identitiesChanged = false;  // since the last save
};
