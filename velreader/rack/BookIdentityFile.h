#pragma once

#include <QMap>
#include <QString>

#include "shared/platform/AtomicFile.h"
#include "velreader/rack/BookIdentity.h"
#include "velreader/rack/VersionedJsonFile.h"

// The identities of the bookrack's books, by path, in a file of their own
// beside the bookrack file (whose records keep their fixed layout). JSON with
// a format name and a version, written whole through a temporary file.
class BookIdentityFile final {
public:
    static constexpr int kVersion = 1;
    using Identities = QMap<QString, BookIdentity>;  // by path, so written in a stable order

    explicit BookIdentityFile(QString path);
    // The file beside the bookrack file `rackPath`.
    static QString pathBeside(const QString& rackPath);
    const QString& path() const { return m_path; }

    // Missing: none known yet; Damaged: moved aside, none known; Newer: left
    // alone, and nothing is written.
    VersionedJsonState load();
    const Identities& identities() const { return m_identities; }
    // Writes nothing, and succeeds, while a newer version's file is kept: the
    // bookrack is saved all the same, and that file stays as it was.
    velmora::platform::WriteResult save(const Identities& identities) const;

private:
    bool parseData(const QJsonObject& root);

    QString m_path;
    bool m_writable = true;
    Identities m_identities;
};
