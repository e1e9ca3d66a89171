/*
 * Describes the two task tables as data and creates them in SQLite from that description.
 * createClocksSchema() walks the list from targetTables(), has columnDefinition() turn each column
 * into SQL and executes one CREATE TABLE per table. The order of the list is therefore also the
 * column order in the database.
 */
#include "alarmdesk/store/mdb/LegacySchema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace alarmdesk::legacy {

namespace {

using Kind = TargetColumn::Kind;

// The kind picks the SQL type, then the name picks the default. `state` becomes "state INTEGER
// DEFAULT 0", and `clock_name` just "clock_name TEXT".
QString columnDefinition(const TargetColumn& column) {
    QString type;
    switch (column.kind) {
        case Kind::Key:
            // In SQLite this makes the column the rowid itself, and AUTOINCREMENT keeps the IDs of
            // deleted rows from being given out again.
            type = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            break;
        case Kind::Integer:
        // SQLite has no boolean storage class, so yes/no values share the integer type.
        case Kind::Boolean:
            type = QStringLiteral("INTEGER");
            break;
        case Kind::Text:
        case Kind::DateTime:
            type = QStringLiteral("TEXT");
            break;
    }
    if (column.name == u"state") {
        type += QStringLiteral(" DEFAULT 0");
    } else if (column.name == u"addDate" || column.name == u"lastEditDate") {
        // SQLite requires parentheses around a default that is an expression. It applies when an
        // insert leaves the column out; an explicit NULL stays NULL, as the column is not NOT
        // NULL.
        type += QStringLiteral(" DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))");
    }
    return column.name + u' ' + type;
}

}  // namespace

const QList<TargetTable>& targetTables() {
    static const QList<TargetTable> tables = {
        {QStringLiteral("Clocks"),
         {
             {QStringLiteral("ID"), Kind::Key},
             {QStringLiteral("clock_name"), Kind::Text},
             {QStringLiteral("clock_type"), Kind::Integer},
             {QStringLiteral("clock_content"), Kind::Text},
             {QStringLiteral("round_type"), Kind::Integer},
             {QStringLiteral("state"), Kind::Integer},
             {QStringLiteral("addDate"), Kind::DateTime},
             {QStringLiteral("warm_voice"), Kind::Text},
             {QStringLiteral("warm_sec"), Kind::Integer},
             {QStringLiteral("bCalendarType"), Kind::Boolean},
             {QStringLiteral("stop_date"), Kind::DateTime},
             {QStringLiteral("round_days"), Kind::Text},
             {QStringLiteral("every_month"), Kind::Integer},
             {QStringLiteral("every_day"), Kind::Integer},
             {QStringLiteral("start_time"), Kind::DateTime},
             {QStringLiteral("interval_Miniter"), Kind::Integer},
             {QStringLiteral("appPath"), Kind::Text},
             {QStringLiteral("bringForwardWarm"), Kind::Integer},
             {QStringLiteral("poffType"), Kind::Integer},
         }},
        {QStringLiteral("tb_note"),
         {
             {QStringLiteral("ID"), Kind::Key},
             {QStringLiteral("content"), Kind::Text},
             {QStringLiteral("lastEditDate"), Kind::DateTime},
         }},
    };
    return tables;
}

bool createClocksSchema(QSqlDatabase& db, QString* error) {
    QSqlQuery query(db);
    for (const TargetTable& table : targetTables()) {
        QStringList columns;
        for (const TargetColumn& column : table.columns) {
            columns.append(columnDefinition(column));
        }
        // Names go into the SQL unquoted, so those in the list must be plain identifiers.
        const QString statement = QStringLiteral("CREATE TABLE %1 (%2)")
                                      .arg(table.name, columns.join(QStringLiteral(", ")));
        // A failure on the second table returns with the first one already created; undoing that
        // is left to the caller's transaction.
        if (!query.exec(statement)) {
            if (error) {
                *error = query.lastError().text();
            }
            return false;
        }
    }
    return true;
}

}  // namespace alarmdesk::legacy
