/*
 * Reads a legacy file in three stages: a header check in this process, parsing in a child, and
 * decoding of the bytes the child sends back. A failure at any stage ends in m_error with both
 * lists left empty.
 */
#include "alarmdesk/store/mdb/MdbDatabase.h"

#include "alarmdesk/store/mdb/IsolatedRun.h"
#include "alarmdesk/store/mdb/JetHeader.h"
#include "alarmdesk/store/mdb/MdbFileParser.h"
#include "alarmdesk/store/mdb/MdbSerial.h"

namespace alarmdesk::legacy {

MdbDatabase MdbDatabase::read(const QString& path, const QStringList& tables,
                              std::chrono::milliseconds timeout) {
    MdbDatabase database;
    const JetHeader header = JetHeader::check(path);
    if (header.error != MdbReadError::None) {
        database.m_error = header.error;
        return database;
    }
    // Capturing by reference works because runIsolated() returns only after the child is done. The
    // page count from the header later limits how long a value chain may be.
    const IsolatedResult run =
        runIsolated([&] { return parseMdbFile(path, tables, header.pageCount); }, timeout);
    if (run.status == IsolatedResult::Status::TimedOut) {
        database.m_error = MdbReadError::TimedOut;
        return database;
    }
    std::optional<ParsedFile> parsed;
    if (run.status == IsolatedResult::Status::Finished) {
        parsed = deserialise(run.output);
    }
    // A child that failed and output that cannot be decoded both end here.
    if (!parsed) {
        database.m_error = MdbReadError::Corrupt;
        return database;
    }
    database.m_error = parsed->error;
    if (database.ok()) {
        database.m_tableNames = std::move(parsed->tableNames);
        database.m_tables = std::move(parsed->tables);
    }
    return database;
}

// The pointer leads into m_tables, so it must not outlive this object; null means no such table
// was read.
const MdbTable* MdbDatabase::table(const QString& name) const {
    for (const MdbTable& candidate : m_tables) {
        if (candidate.name.compare(name, Qt::CaseInsensitive) == 0) {
            return &candidate;
        }
    }
    return nullptr;
}

}  // namespace alarmdesk::legacy
