#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

#include "shared/platform/AtomicFile.h"
#include "velreader/rack/VersionedJsonFile.h"

// The encoding the user chose for each book ("编码"), in a file beside the
// bookrack file, whose fixed record has no room for it. A book is known by
// its key (bookKeyOfFile), so a moved book keeps its choice, and by the path
// it was last opened at when its file cannot be read. An encoding is held by
// its converter name ("BIG5", "UTF-16LE", …); a book without one is read in
// the encoding its file is detected in. JSON with a format name and a
// version, written whole through a temporary file.
class EncodingStore final {
public:
    static constexpr int kVersion = 1;

    using LoadState = VersionedJsonState;

    explicit EncodingStore(QString path);
    static QString pathBeside(const QString& rackPath);
    const QString& path() const { return m_path; }

    LoadState load();
    const QString& movedTo() const { return m_movedTo; }
    bool isWritable() const { return m_writable; }
    velmora::platform::WriteResult save() const;

    // The encoding chosen for the book; empty when none was.
    QByteArray encodingFor(const QByteArray& key, const QString& bookPath) const;
    // Keeps `encoding` for the book; an empty one forgets the choice.
    void setEncoding(const QByteArray& key, const QString& bookPath, const QByteArray& encoding);

private:
    struct Book {
        QByteArray key;
        QString path;
        QByteArray encoding;
    };
    std::vector<Book>::const_iterator find(const QByteArray& key, const QString& bookPath) const;
    bool parseData(const QJsonObject& root);

    QString m_path;
    QString m_movedTo;
    bool m_writable = true;
    std::vector<Book> m_books;
};
