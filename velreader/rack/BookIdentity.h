#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

// What tells a book's file apart from any other whatever its name or folder:
// its size and the key of its first bytes (bookKeyOfFile). A book that was
// moved or renamed keeps both.
struct BookIdentity {
    qint64 size = -1;
    QByteArray key;  // empty while unknown

    bool isKnown() const { return !key.isEmpty(); }
    bool operator==(const BookIdentity&) const = default;

    // The identity of the file at `path` as it is now; unknown when it is no
    // regular file or cannot be read.
    static BookIdentity ofFile(const QString& path);
};
