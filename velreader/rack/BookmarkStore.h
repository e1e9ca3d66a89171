#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <vector>

#include "shared/platform/AtomicFile.h"
#include "velreader/rack/VersionedJsonFile.h"

// One place in a book the reader marked: the first byte of the line that was
// at the top of the view (an offset into the book's GB18030 text, so it holds
// whatever the window's width, font or display conversion), the chapter it
// lies in, a few words of that line and when it was made.
struct Bookmark {
    qint32 byte = 0;
    qint32 chapter = 0;
    QString text;
    QString time;  // "yyyy-MM-dd HH:mm:ss"

    bool operator==(const Bookmark&) const = default;
};

// The bookmarks of every book, in a file of their own beside the bookrack
// file (which keeps its fixed record layout). A book is known by a hash of
// the first bytes of its file (bookKeyOfFile), not by its name or path: two
// books of the same name never share bookmarks, a book moved to another folder
// keeps them, and a web novel that grew by new chapters at its end still finds
// them.
//
// The file is JSON with a format name and a version; it is written whole,
// through a temporary file, after every change.
class BookmarkStore final {
public:
    static constexpr int kVersion = 1;

    // Missing: no bookmarks yet; Damaged: moved aside to movedTo(); Newer:
    // left alone, and nothing is written.
    using LoadState = VersionedJsonState;

    explicit BookmarkStore(QString path);
    // The file beside the bookrack file `rackPath`.
    static QString pathBeside(const QString& rackPath);
    const QString& path() const { return m_path; }

    LoadState load();
    const QString& movedTo() const { return m_movedTo; }
    // Refused while a newer version's file is kept.
    velmora::platform::WriteResult save() const;
    bool isWritable() const { return m_writable; }

    // The key of the book file at `path` (bookKeyOfFile); empty when it
    // cannot be read.
    static QByteArray keyOfFile(const QString& path);

    // The book's bookmarks in text order.
    std::vector<Bookmark> marks(const QByteArray& key) const;
    // Adds a bookmark (one at the same byte is replaced); returns its index.
    qsizetype add(const QByteArray& key, const QString& bookPath, const Bookmark& mark);
    bool remove(const QByteArray& key, qsizetype index);
    // Whether the book (found by key, else by its last known path) has any.
    bool hasMarks(const QByteArray& key, const QString& bookPath) const;
    // Drops every bookmark of the book, found as hasMarks finds it.
    void removeBook(const QByteArray& key, const QString& bookPath);
    // The book (found as hasMarks finds it) now lives in the file at
    // `newPath` with key `newKey`: its bookmarks go with it, joining any the
    // new key has. False when it has none.
    bool moveBook(const QByteArray& key, const QString& bookPath, const QByteArray& newKey,
                  const QString& newPath);
    qsizetype bookCount() const { return static_cast<qsizetype>(m_books.size()); }

private:
    struct Book {
        QByteArray key;  // hex digest
        QString path;    // where it was last opened
        std::vector<Bookmark> marks;
    };

    Book* find(const QByteArray& key);
    const Book* find(const QByteArray& key, const QString& bookPath) const;
    bool parseData(const QJsonObject& root);

    QString m_path;
    QString m_movedTo;
    bool m_writable = true;
    std::vector<Book> m_books;
};
