/*
 * Fills a new database from rows prepared elsewhere. write() refuses a path that exists, then
 * gives ClockSchema::createDatabaseFile a callback that runs fill() on the open database. fill()
 * opens one transaction and, table by table, gets its SQL from insertStatement(), prepares it once
 * and executes it for every row. The first failure ends the loops, rolls back and leaves its text
 * in the error string.
 */
#include "alarmdesk/store/mdb/ClocksDbWriter.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace alarmdesk::legacy {

namespace {

// "INSERT INTO t (a, b) VALUES (?, ?)". A NULL for a column that the schema
// declares NOT NULL takes the column's default instead.
bool insertStatement(QSqlDatabase& db, const TargetTable& table, QString* statement,
                     QString* error) {
    QSqlQuery info(db);
    if (!info.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table.name))) {
        *error = info.lastError().text();
        return false;
    }
    // Holds the default's SQL text for columns that are NOT NULL and have one. A NOT NULL column
    // without a default keeps a plain placeholder, so a NULL for it makes the insert fail.
    QHash<QString, QString> notNullDefaults;
    while (info.next()) {
        const QVariant fallback = info.value(QStringLiteral("dflt_value"));
        if (info.value(QStringLiteral("notnull")).toInt() != 0 && !fallback.isNull()) {
            notNullDefaults.insert(info.value(QStringLiteral("name")).toString(),
                                   fallback.toString());
        }
    }
    QStringList names;
    QStringList values;
    for (const ClockSchema::Column& column : table.columns) {
        names.append(column.name);
        const auto fallback = notNullDefaults.constFind(column.name);
        values.append(fallback == notNullDefaults.cend()
                          ? QStringLiteral("?")
                          : QStringLiteral("COALESCE(?, %1)").arg(*fallback));
    }
    *statement =
        QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
            .arg(table.name, names.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
    return true;
}

// The file is private until renamed, so the empty tables are committed on
// their own; the rows go in one transaction after them.
bool fill(QSqlDatabase& db, const QList<ClocksDbWriter::TableRows>& tables, QString* error) {
    if (!db.transaction()) {
        *error = db.lastError().text();
        return false;
    }
    bool ok = true;
    for (const auto& [table, rows] : tables) {
        QString statement;
        ok = ok && insertStatement(db, *table, &statement, error);
        if (!ok) {
            break;
        }
        QSqlQuery insert(db);
        if (!insert.prepare(statement)) {
            *error = insert.lastError().text();
            ok = false;
            break;
        }
        for (const QVariantList& row : *rows) {
            // Binding is by position: value i belongs to column i of the table's list, the order
            // in which the placeholders were written.
            for (qsizetype i = 0; i < row.size(); ++i) {
                insert.bindValue(static_cast<int>(i), row[i]);
            }
            if (!insert.exec()) {
                *error = insert.lastError().text();
                ok = false;
                break;
            }
        }
        if (!ok) {
            break;
        }
    }
    if (ok && !db.commit()) {
        *error = db.lastError().text();
        ok = false;
    }
    // This also covers a failed commit, which would leave the transaction open.
    if (!ok) {
        db.rollback();
    }
    return ok;
}

}  // namespace

bool ClocksDbWriter::write(const QString& path, const QList<TableRows>& tables, QString* error) {
    QString ignored;
    // Callers may pass null; the code below writes through the pointer without asking.
    error = error ? error : &ignored;
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 已存在").arg(path);
        return false;
    }
    return ClockSchema::createDatabaseFile(
        path, error,
        [&tables](QSqlDatabase& db, QString* reason) { return fill(db, tables, reason); });
}

}  // namespace alarmdesk::legacy
