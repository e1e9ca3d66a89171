/*
 * Pairs a file's size with its content key, or gives an unknown identity when either cannot be
 * had.
 */
#include "velreader/rack/BookIdentity.h"

#include <QFileInfo>

#include "velreader/rack/BookFile.h"

BookIdentity BookIdentity::ofFile(const QString& path) {
    const QFileInfo file(path);
    if (!file.isFile()) {
        return {};
    }
    QByteArray key = bookKeyOfFile(path);
    if (key.isEmpty()) {
        return {};
    }
    return {file.size(), std::move(key)};
}
