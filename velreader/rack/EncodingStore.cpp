/*
 * Remembers a chosen text encoding per book and keeps the choices in one JSON file. encodingFor
 * and setEncoding share one find, so both match a book by the same rule: by key when there is one,
 * otherwise by path. A book without a choice has no entry at all. load replaces the entries in
 * memory, and changes reach the disk when save is called.
 */
#include "velreader/rack/EncodingStore.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

const QString kEncodingsFormat = QStringLiteral("velReader encodings");
const QString kEncodingBooksKey = QStringLiteral("books");
const QString kEncodingBookKey = QStringLiteral("key");
const QString kEncodingPathKey = QStringLiteral("path");
const QString kEncodingKey = QStringLiteral("encoding");

}  // namespace

EncodingStore::EncodingStore(QString path) : m_path(std::move(path)) {}

QString EncodingStore::pathBeside(const QString& rackPath) {
    return QFileInfo(rackPath).dir().filePath(QStringLiteral("encodings.json"));
}

EncodingStore::LoadState EncodingStore::load() {
    m_books.clear();
    const VersionedJsonRead read =
        readVersionedJsonFile(m_path, kEncodingsFormat, kVersion,
                              [this](const QJsonObject& root) { return parseData(root); });
    m_movedTo = read.movedTo;
    // A file refused partway has already added some entries, which must not survive.
    if (read.state != LoadState::Loaded) {
        m_books.clear();
    }
    m_writable = read.state != LoadState::Newer;
    return read.state;
}

bool EncodingStore::parseData(const QJsonObject& root) {
    if (!root.value(kEncodingBooksKey).isArray()) {
        return false;
    }
    for (const QJsonValue& value : root.value(kEncodingBooksKey).toArray()) {
        const QJsonObject book = value.toObject();
        // An empty encoding refuses the file, since "no choice" is expressed by having no entry;
        // setEncoding keeps to the same rule.
        if (!value.isObject() || !book.value(kEncodingBookKey).isString() ||
            !book.value(kEncodingPathKey).isString() || !book.value(kEncodingKey).isString() ||
            book.value(kEncodingKey).toString().isEmpty()) {
            return false;
        }
        m_books.push_back({book.value(kEncodingBookKey).toString().toLatin1(),
                           book.value(kEncodingPathKey).toString(),
                           book.value(kEncodingKey).toString().toLatin1()});
    }
    return true;
}

velmora::platform::WriteResult EncodingStore::save() const {
    if (!m_writable) {
        return {false, QStringLiteral("编码文件由较新的版本写入"), m_path};
    }
    QJsonArray books;
    for (const Book& book : m_books) {
        books.append(QJsonObject{{kEncodingBookKey, QString::fromLatin1(book.key)},
                                 {kEncodingPathKey, book.path},
                                 {kEncodingKey, QString::fromLatin1(book.encoding)}});
    }
    return writeVersionedJsonFile(m_path, kEncodingsFormat, kVersion, {{kEncodingBooksKey, books}});
}

std::vector<EncodingStore::Book>::const_iterator EncodingStore::find(
    const QByteArray& key, const QString& bookPath) const {
    // A key that is given but unknown does not fall back to the path, so a different file at the
    // same path does not inherit the encoding.
    if (!key.isEmpty()) {
        const auto it = std::ranges::find(m_books, key, &Book::key);
        if (it != m_books.end()) {
            return it;
        }
    }
    // A file that cannot be read has no key: its last known path is left.
    return key.isEmpty() ? std::ranges::find(m_books, bookPath, &Book::path) : m_books.end();
}

QByteArray EncodingStore::encodingFor(const QByteArray& key, const QString& bookPath) const {
    const auto it = find(key, bookPath);
    return it != m_books.end() ? it->encoding : QByteArray();
}

void EncodingStore::setEncoding(const QByteArray& key, const QString& bookPath,
                                const QByteArray& encoding) {
    // find gives a const iterator; its distance from the start is turned into one that can change
    // the entry. When nothing was found, the distance is the full size and the result is end().
    const auto it = m_books.begin() + (find(key, bookPath) - m_books.cbegin());
    if (encoding.isEmpty()) {
        if (it != m_books.end()) {
            m_books.erase(it);
        }
        return;
    }
    if (it != m_books.end()) {
        // With an empty key the entry was matched by path, so its stored key is kept and the book
        // can still be found by key once its file is readable again.
        it->key = key.isEmpty() ? it->key : key;
        it->path = bookPath;
        it->encoding = encoding;
    } else {
        m_books.push_back({key, bookPath, encoding});
    }
}
