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
// stays valid while other books are added or removed.
class BookRack final {
    Q_DISABLE_COPY_MOVE(BookRack)

public:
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
    FileData* at(qsizetype index) const { return m_arrFiles.at(static_cast<size_t>(index)).get(); }
    // Appends a record and returns it.
    FileData* add(const FileData& record);
    // Removes and frees the record at `index`.
    void removeAt(qsizetype index);
    void clear() { m_arrFiles.clear(); }

private:
    QString m_strPath;
    std::vector<std::unique_ptr<FileData>> m_arrFiles;
};
