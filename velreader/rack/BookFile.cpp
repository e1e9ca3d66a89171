/*
 * Tests that a path is a regular file before opening it, then either just tries the open or hashes
 * the head of the file.
 */
#include "velreader/rack/BookFile.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

bool canOpenBookFile(const QString& path) {
    // The type first: opening a pipe for reading could block.
    if (!QFileInfo(path).isFile()) {
        return false;
    }
    QFile file(path);
    return file.open(QIODevice::ReadOnly);
}

QString cannotOpenBookFile(const QString& path) {
    return QStringLiteral("无法打开文件，请检查文件是否存在？\r\n") + path;
}

QByteArray bookKeyOfFile(const QString& path) {
    if (!QFileInfo(path).isFile()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray head = file.read(kBookKeyBytes);
    // A failed read may still return some bytes, and hashing those would give a wrong key. An
    // empty file is no error and gets the hash of no bytes.
    if (file.error() != QFileDevice::NoError) {
        return {};
    }
    return QCryptographicHash::hash(head, QCryptographicHash::Sha256).toHex();
}
