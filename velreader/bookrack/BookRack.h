#pragma once

#include <QString>

#include <memory>
#include <vector>

#include "shared/platform/AtomicFile.h"
#include "velreader/bookrack/FileData.h"

// The bookrack: the ordered list of imported books and the file that carries
// it from one run to the next. The file is the records one after another and
// nothing else; a trailing part shorter than one record is ignored.
//
// Records are separate heap objects, so a pointer to one (the open book's)
// stays valid while other books are added or removed. Everything that keeps
// a record for later (a list row, a signal) keeps its ID instead: two records
// may carry the same path (a hand-made or damaged file), so only the ID tells
// them apart, and the ID of a removed record finds nothing.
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

    // Empties the list, then reads every whole record of the file in order.
    // Returns false, with the list empty, when the file cannot be opened or read.
    bool LoadRack();
    // Writes every record in list order. The file is replaced only once the
    // new contents are safely on disk; on failure the previous file stays.
    velmora::platform::WriteResult SaveRack() const;

    qsizetype size() const { return static_cast<qsizetype>(m_arrFiles.size()); }
    FileData* at(qsizetype index) const { return entry(index).record.get(); }
    RecordId idAt(qsizetype index) const { return entry(index).id; }
    // The record with this ID, or null once it has been removed.
    FileData* find(RecordId id) const;
    // Appends a record and returns its ID.
    RecordId add(const FileData& record);
    // Removes and frees the record with this ID; false when there is none.
    bool remove(RecordId id);
    void clear() { m_arrFiles.clear(); }

private:
    struct Entry {
        RecordId id;
        std::unique_ptr<FileData> record;
    };

    const Entry& entry(qsizetype index) const { return m_arrFiles.at(static_cast<size_t>(index)); }

    QString m_strPath;
    std::vector<Entry> m_arrFiles;
    RecordId m_nextId = 1;
};
