#pragma once

#include <chrono>

#include <QList>
#include <QString>
#include <QStringList>

#include "alarmdesk/store/mdb/MdbReadError.h"
#include "alarmdesk/store/mdb/MdbTable.h"
#include "alarmdesk/store/mdb/TableSource.h"

namespace alarmdesk::legacy {

// A legacy Access (Jet 4) file read whole, read-only. A database password is
// not needed: Jet 4 keeps it only as a header field. The file is checked before
// libmdb parses it, and the parsing runs in a child process with a time limit,
// so a damaged file ends as an error, never as a crash or a hang.
class MdbDatabase final : public TableSource {
public:
    static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

    // Reads the named tables (every user table when `tables` is empty).
    static MdbDatabase read(const QString& path, const QStringList& tables = {},
                            std::chrono::milliseconds timeout = kDefaultTimeout);

    bool ok() const { return m_error == MdbReadError::None; }
    MdbReadError error() const { return m_error; }
    // Every user table of the file, whether read or not.
    const QStringList& tableNames() const { return m_tableNames; }
    const QList<MdbTable>& tables() const { return m_tables; }
    const MdbTable* table(const QString& name) const override;

private:
    MdbReadError m_error = MdbReadError::None;
    QStringList m_tableNames;
    QList<MdbTable> m_tables;
};

}  // namespace alarmdesk::legacy
