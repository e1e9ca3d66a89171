#pragma once

#include <functional>

#include <QList>
#include <QSqlDatabase>
#include <QString>

// Layout of the task database: tables `Clocks` (one row per task) and `tb_note`
// (one row per note). Date-times are stored as "yyyy-MM-dd HH:mm:ss" text in
// local time, yes/no values as 0/1 integers.
class ClockSchema final {
public:
    enum class Kind { Key, Integer, Boolean, Text, DateTime };
    struct Column {
        QString name;
        Kind kind;
    };

    // PRAGMA user_version of a new file. Files of an older version are brought
    // up to it when opened; a newer one is refused.
    static constexpr int kVersion = 1;

    static const QString& clocksTable();  // "Clocks"
    static const QString& notesTable();   // "tb_note"
    // Every column of each table, in table order.
    static const QList<Column>& clocksColumns();
    static const QList<Column>& notesColumns();

    // Creates both tables (with their defaults) in the open, empty database
    // inside one transaction. False, and nothing created, on any error.
    static bool createSchema(QSqlDatabase& db, QString* error = nullptr);

    enum class Upgrade {
        Done,         // the file now carries kVersion
        OtherLayout,  // a version 0 file without the program's tables: left as it is
        Failed,       // nothing changed; `error` tells why
    };
    // Brings an open database of layout version `fromVersion` (< kVersion) up to
    // kVersion in one transaction that keeps every row.
    static Upgrade upgradeSchema(QSqlDatabase& db, int fromVersion, QString* error = nullptr);

    // Runs on the new file after the tables exist, before it appears under its
    // name; false (with the reason) abandons the file.
    using FillStep = std::function<bool(QSqlDatabase& db, QString* error)>;

    // Creates a new database file at `filePath` holding the tables, filled by
    // `fill` when given. The file appears only once it is complete (written
    // beside it, then renamed, the rename synced to disk); an existing file is
    // never replaced. False on any error, and then no file is left behind.
    static bool createDatabaseFile(const QString& filePath, QString* error = nullptr,
                                   const FillStep& fill = {});
};
