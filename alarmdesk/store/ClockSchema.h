#pragma once

#include <functional>

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Layout of the task database: tables `Clocks` (one row per task) and `tb_note`
// (one row per note), as every reader of the file knows them, and the side
// table `clock_handled` (per task ID, the last occurrence the scheduler
// handled) and the side table `clock_wake` (the IDs of the tasks that wake the
// computer), which the program keeps in step with `Clocks` by triggers.
// Date-times are stored as "yyyy-MM-dd HH:mm:ss" text in local time, yes/no
// values as 0/1 integers.
class ClockSchema final {
public:
    enum class Kind { Key, Integer, Boolean, Text, DateTime };
    struct Column {
        QString name;
        Kind kind;
    };

    // PRAGMA user_version of a new file. Files of an older version are brought
    // up to it when opened; a newer one is refused.
    static constexpr int kVersion = 3;

    static const QString& clocksTable();  // "Clocks"
    static const QString& notesTable();   // "tb_note"
    // Every column of each table, in table order.
    static const QList<Column>& clocksColumns();
    static const QList<Column>& notesColumns();

    // Creates the tables (with their defaults) in the open, empty database
    // inside one transaction. False, and nothing created, on any error.
    static bool createSchema(QSqlDatabase& db, QString* error = nullptr);

    enum class Upgrade {
        Done,         // the file now carries kVersion
        OtherLayout,  // a version 0 file without the program's tables: left as it is
        Busy,         // another connection holds the file's write lock: nothing changed
        Failed,       // nothing changed; `error` tells why
    };
    // Brings an open database of an older layout version up to kVersion in one
    // transaction that keeps every row. The version is read again once the
    // transaction holds the write lock, so of several programs opening the
    // file at once one upgrades it and the others find it done.
    static Upgrade upgradeSchema(QSqlDatabase& db, QString* error = nullptr);

    // Runs on the new file after the tables exist, before it appears under its
    // name; false (with the reason) abandons the file.
    using FillStep = std::function<bool(QSqlDatabase& db, QString* error)>;

    // Creates a new database file at `filePath` holding the tables, filled by
    // `fill` when given, in write-ahead log mode. The file appears only once it
    // is complete (written beside it, then renamed, the rename synced to disk);
    // an existing file is never replaced. False on any error, and then no file
    // is left behind.
    static bool createDatabaseFile(const QString& filePath, QString* error = nullptr,
                                   const FillStep& fill = {});
};
