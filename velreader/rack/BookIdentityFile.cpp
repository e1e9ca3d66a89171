/*
 * Turns the map of identities into a JSON array of path, size and key, and back. load() hands
 * parseData() to the shared reader as a callback, and the reader's verdict decides what
 * m_identities keeps and whether save() may write. save() depends on an earlier load() to know
 * that a newer version's file is there.
 */
#include "velreader/rack/BookIdentityFile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString kIdentitiesFormat = QStringLiteral("velReader book identities");
const QString kIdentityBooksKey = QStringLiteral("books");
const QString kIdentityPathKey = QStringLiteral("path");
const QString kIdentitySizeKey = QStringLiteral("size");
const QString kIdentityKeyKey = QStringLiteral("key");

}  // namespace

BookIdentityFile::BookIdentityFile(QString path) : m_path(std::move(path)) {}

QString BookIdentityFile::pathBeside(const QString& rackPath) {
    return QFileInfo(rackPath).dir().filePath(QStringLiteral("book-identities.json"));
}

VersionedJsonState BookIdentityFile::load() {
    m_identities.clear();
    const VersionedJsonRead read =
        readVersionedJsonFile(m_path, kIdentitiesFormat, kVersion,
                              [this](const QJsonObject& root) { return parseData(root); });
    // parseData() may have inserted some books before it met a bad one; a half-read map must not
    // remain.
    if (read.state != VersionedJsonState::Loaded) {
        m_identities.clear();
    }
    m_writable = read.state != VersionedJsonState::Newer;
    return read.state;
}

bool BookIdentityFile::parseData(const QJsonObject& root) {
    if (!root.value(kIdentityBooksKey).isArray()) {
        return false;
    }
    for (const QJsonValue& value : root.value(kIdentityBooksKey).toArray()) {
        const QJsonObject book = value.toObject();
        const double size = book.value(kIdentitySizeKey).toDouble(-1);
        // One bad book refuses the whole file. A missing size reads as -1 and fails; 12.5 fails
        // because its cast gives 12. The upper bound is 2^53, up to which a double holds every
        // whole number, and it is tested before the cast, which is undefined for values out of
        // range.
        if (!book.value(kIdentityPathKey).isString() || !book.value(kIdentityKeyKey).isString() ||
            !(size >= 0 && size <= 9007199254740992.0) || size != static_cast<qint64>(size)) {
            return false;
        }
        // A path listed twice keeps its last identity.
        m_identities.insert(
            book.value(kIdentityPathKey).toString(),
            {static_cast<qint64>(size), book.value(kIdentityKeyKey).toString().toLatin1()});
    }
    return true;
}

velmora::platform::WriteResult BookIdentityFile::save(const Identities& identities) const {
    if (!m_writable) {
        return {true, {}, m_path};
    }
    QJsonArray books;
    for (auto it = identities.cbegin(); it != identities.cend(); ++it) {
        // Unknown identities are left out: their default size of -1 would make parseData() refuse
        // the file at the next load.
        if (it->isKnown()) {
            books.append(QJsonObject{{kIdentityPathKey, it.key()},
                                     {kIdentitySizeKey, static_cast<double>(it->size)},
                                     {kIdentityKeyKey, QString::fromLatin1(it->key)}});
        }
    }
    return writeVersionedJsonFile(m_path, kIdentitiesFormat, kVersion,
                                  {{kIdentityBooksKey, books}});
}
