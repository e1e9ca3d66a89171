/*
 * Stores and loads a JSON object tagged with a format name and a version. Writing adds both tags
 * and replaces the file atomically. Reading turns the file's condition into one state: absent,
 * newer, accepted by the caller's parser, or otherwise moved aside as damaged.
 */
#include "velreader/rack/VersionedJsonFile.h"

#include <QJsonDocument>

#include "shared/platform/RegularFile.h"
#include "velreader/rack/DamagedFile.h"

namespace {
const QString kFormatKey = QStringLiteral("format");
const QString kVersionKey = QStringLiteral("version");
}  // namespace

velmora::platform::WriteResult writeVersionedJsonFile(const QString& path, const QString& format,
                                                      int version, QJsonObject data) {
    // Inserted last, so the two tags win over entries of the same name in the caller's data.
    data.insert(kFormatKey, format);
    data.insert(kVersionKey, version);
    return velmora::platform::writeFileAtomically(
        path, QJsonDocument(data).toJson(QJsonDocument::Indented));
}

VersionedJsonRead readVersionedJsonFile(const QString& path, const QString& format, int version,
                                        const std::function<bool(const QJsonObject&)>& parseData) {
    // A pipe or a device in the file's place is never read (it could block
    // for ever); like a file past the cap, it is moved aside as damaged.
    using Outcome = velmora::platform::RegularFileRead::Outcome;
    const velmora::platform::RegularFileRead read =
        velmora::platform::readRegularFile(path, kMaxVersionedJsonBytes);
    if (read.outcome == Outcome::Missing) {
        return {};
    }
    if (read.outcome == Outcome::Read) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(read.bytes, &error);
        const QJsonObject root = document.object();
        const QJsonValue stored = root.value(kVersionKey);
        if (error.error == QJsonParseError::NoError && document.isObject() &&
            root.value(kFormatKey).toString() == format && stored.isDouble()) {
            // Checked before parsing, so a newer file is neither parsed nor moved aside. With
            // version 2, a stored 3 ends here, while a stored 1 goes on to parseData, which can
            // see the older number in root.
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
