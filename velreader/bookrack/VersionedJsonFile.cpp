/*
 * Reads a JSON file that states its own format and version: a missing file gives the default
 * result, and whatever is neither Newer nor accepted by parseData, read errors included, goes to
 * moveDamagedFileAside.
 */
#include "velreader/bookrack/VersionedJsonFile.h"

#include <QFile>
#include <QJsonDocument>

#include "velreader/bookrack/DamagedFile.h"

VersionedJsonRead readVersionedJsonFile(const QString& path, const QString& format, int version,
                                        const std::function<bool(const QJsonObject&)>& parseData) {
    QFile file(path);
    if (!file.exists()) {
        return {};
    }
    QByteArray contents;
    if (file.open(QIODevice::ReadOnly)) {
        contents = file.readAll();
    }
    if (file.error() == QFileDevice::NoError) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(contents, &error);
        const QJsonObject root = document.object();
        const QJsonValue stored = root.value(QStringLiteral("version"));
        if (error.error == QJsonParseError::NoError && document.isObject() &&
            root.value(QStringLiteral("format")).toString() == format && stored.isDouble()) {
            // Tested before parseData, so a file of version 3 read with version 2 is neither
            // parsed nor moved. Compared as doubles, 2.5 counts as newer than 2 too.
            if (stored.toDouble() > version) {
                return {VersionedJsonState::Newer, {}};
            }
            if (parseData(root)) {
                return {VersionedJsonState::Loaded, {}};
            }
        }
    }
    return {VersionedJsonState::Damaged, moveDamagedFileAside(path)};
}
