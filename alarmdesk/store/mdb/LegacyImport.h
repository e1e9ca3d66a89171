#pragma once

#include <QString>

#include "alarmdesk/store/mdb/TableSource.h"

namespace alarmdesk::legacy {

// Moves the tasks and notes of a legacy Clocks.mdb into a new Clocks.db: every
// row of `Clocks` and `tb_note`, every column, NULLs and IDs kept. An ID that
// repeats in a table stays with its first row; the later rows get new IDs after
// the highest one. All or nothing: on any failure no Clocks.db is left behind.
// The legacy file is only read.
struct ImportResult {
    enum class Status {
        Imported,
        NothingToImport,    // no legacy file, or a Clocks.db exists already
        ReadFailed,         // the legacy file cannot be read
        Incompatible,       // a table or column missing, or of another type
        WriteFailed,        // the new database could not be written
        DestinationExists,  // asked to import over an existing Clocks.db
    };

    Status status = Status::NothingToImport;
    int taskRows = 0;
    int noteRows = 0;
    int renumberedRows = 0;      // rows that got a new ID: theirs was taken
    int replacedCharacters = 0;  // lone surrogates in texts, now U+FFFD
    QString detail;              // what failed, in Chinese; empty on success

    bool failed() const { return status != Status::Imported && status != Status::NothingToImport; }
    // The message the user sees for a failure: the texts of the task store.
    QString message() const;
    // What the user is told after an import: the rows moved, and what had to
    // be changed on the way.
    QString summary(const QString& source, const QString& target) const;
};

class LegacyImport final {
public:
    static inline const QString kLegacyFileName = QStringLiteral("Clocks.mdb");
    static inline const QString kDatabaseFileName = QStringLiteral("Clocks.db");

    // Imports the two tables of `source` into a new database at `databasePath`.
    static ImportResult fromSource(const TableSource& source, const QString& databasePath);

    // Imports an Access file into a new database at `databasePath`.
    static ImportResult fromFile(const QString& mdbPath, const QString& databasePath);

    // First start after moving from the legacy program: imports the data folder's
    // Clocks.mdb (any case of the name) when the folder has no Clocks.db yet.
    static ImportResult onFirstStart(const QString& dataFolder);
};

}  // namespace alarmdesk::legacy
