#include "alarmdesk/store/ClockSchema.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <unistd.h>

#include "alarmdesk/store/BusyError.h"

namespace {

// SQLite's own clock, in local time, gives the insertion moment.
constexpr auto kNowDefault = "DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now', 'localtime'))";

QString columnType(ClockSchema::Kind kind) {
    switch (kind) {
        case ClockSchema::Kind::Key:
            return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
        case ClockSchema::Kind::Integer:
        case ClockSchema::Kind::Boolean:
            return QStringLiteral("INTEGER");
        case ClockSchema::Kind::Text:
        case ClockSchema::Kind::DateTime:
            return QStringLiteral("TEXT");
    }
    return {};
}

QString createTableStatement(const QString& table, const QList<ClockSchema::Column>& columns) {
    QStringList parts;
    for (const auto& column : columns) {
        QString part = column.name + u' ' + columnType(column.kind);
        if (column.name == u"state" || column.name == u"warm_sec" ||
            column.name == u"bCalendarType") {
            part += QStringLiteral(" NOT NULL DEFAULT 0");
        } else if (column.name == u"addDate" || column.name == u"lastEditDate") {
            part += u' ' + QLatin1String(kNowDefault);
        }
        parts << part;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, parts.join(QStringLiteral(", ")));
}

void setError(QString* error, const QString& text) {
    if (error) {
        *error = text;
    }
}

// The side table of the last handled occurrences. Its rows follow the tasks'
// rows out, whoever deletes them, so an ID used again starts afresh.
QStringList handledTableStatements() {
    return {
        QStringLiteral(
            "CREATE TABLE clock_handled (ID INTEGER PRIMARY KEY, handled TEXT NOT NULL)"),
        QStringLiteral("CREATE TRIGGER clock_handled_follows AFTER DELETE ON Clocks "
                       "BEGIN DELETE FROM clock_handled WHERE ID = old.ID; END"),
    };
}

// The side table of the tasks that wake the computer (one row each). IF NOT
// EXISTS: a file whose version was set back by hand may still hold it.
QStringList wakeTableStatements() {
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS clock_wake (ID INTEGER PRIMARY KEY)"),
        QStringLiteral("CREATE TRIGGER IF NOT EXISTS clock_wake_follows AFTER DELETE ON Clocks "
                       "BEGIN DELETE FROM clock_wake WHERE ID = old.ID; END"),
    };
}

}  // namespace

const QString& ClockSchema::clocksTable() {
    static const QString name = QStringLiteral("Clocks");
    return name;
}

const QString& ClockSchema::notesTable() {
    static const QString name = QStringLiteral("tb_note");
    return name;
}

const QList<ClockSchema::Column>& ClockSchema::clocksColumns() {
    static const QList<Column> columns = {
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
    };
    return columns;
}

const QList<ClockSchema::Column>& ClockSchema::notesColumns() {
    static const QList<Column> columns = {
        {QStringLiteral("ID"), Kind::Key},
        {QStringLiteral("content"), Kind::Text},
        {QStringLiteral("lastEditDate"), Kind::DateTime},
    };
    return columns;
}

bool ClockSchema::createSchema(QSqlDatabase& db, QString* error) {
    if (!db.transaction()) {
        setError(error, db.lastError().text());
        return false;
    }
    const QStringList statements =
        QStringList{createTableStatement(clocksTable(), clocksColumns()),
                    createTableStatement(notesTable(), notesColumns())} +
        handledTableStatements() + wakeTableStatements() +
        QStringList{QStringLiteral("PRAGMA user_version = %1").arg(kVersion)};
    QSqlQuery query(db);
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            setError(error, query.lastError().text());
            query.finish();
            db.rollback();
            return false;
        }
    }
    query.finish();
    if (!db.commit()) {
        setError(error, db.lastError().text());
        db.rollback();
        return false;
    }
    return true;
}

namespace {

QStringList columnNames(QSqlDatabase& db, const QString& table) {
    QStringList names;
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA table_info(%1)").arg(table))) {
        while (query.next()) {
            names << query.value(1).toString();
        }
    }
    return names;
}

bool hasColumns(const QStringList& names, const QList<ClockSchema::Column>& columns) {
    return std::all_of(columns.begin(), columns.end(),
                       [&](const auto& column) { return names.contains(column.name); });
}

bool execute(QSqlDatabase& db, const QString& statement, QString* error) {
    QSqlQuery query(db);
    if (!query.exec(statement)) {
        setError(error, query.lastError().text());
        return false;
    }
    return true;
}

// Version 0: files written before the layout carried a version. Their task
// table already has every column; a missing notes table is added.
ClockSchema::Upgrade fromUnversioned(QSqlDatabase& db, QString* error) {
    if (!hasColumns(columnNames(db, ClockSchema::clocksTable()), ClockSchema::clocksColumns())) {
        return ClockSchema::Upgrade::OtherLayout;
    }
    const QStringList notes = columnNames(db, ClockSchema::notesTable());
    if (!notes.isEmpty()) {
        return hasColumns(notes, ClockSchema::notesColumns()) ? ClockSchema::Upgrade::Done
                                                              : ClockSchema::Upgrade::OtherLayout;
    }
    return execute(db, createTableStatement(ClockSchema::notesTable(), ClockSchema::notesColumns()),
                   error)
               ? ClockSchema::Upgrade::Done
               : ClockSchema::Upgrade::Failed;
}

ClockSchema::Upgrade executeAll(QSqlDatabase& db, const QStringList& statements, QString* error) {
    for (const QString& statement : statements) {
        if (!execute(db, statement, error)) {
            return ClockSchema::Upgrade::Failed;
        }
    }
    return ClockSchema::Upgrade::Done;
}

// Version 1: the side table of the last handled occurrences.
ClockSchema::Upgrade addHandledTable(QSqlDatabase& db, QString* error) {
    return executeAll(db, handledTableStatements(), error);
}

// Version 2: the side table of the tasks that wake the computer.
ClockSchema::Upgrade addWakeTable(QSqlDatabase& db, QString* error) {
    return executeAll(db, wakeTableStatements(), error);
}

// Runs one statement of the upgrade's own transaction; Busy when another
// connection holds the lock it needs.
ClockSchema::Upgrade control(QSqlDatabase& db, const QString& statement, QString* error) {
    QSqlQuery query(db);
    if (query.exec(statement)) {
        return ClockSchema::Upgrade::Done;
    }
    setError(error, query.lastError().text());
    return isBusyError(query.lastError()) ? ClockSchema::Upgrade::Busy
                                          : ClockSchema::Upgrade::Failed;
}

}  // namespace

ClockSchema::Upgrade ClockSchema::upgradeSchema(QSqlDatabase& db, QString* error) {
    // One step per version, each bringing a file from that version to the
    // next; a new layout version adds its step here.
    using Step = Upgrade (*)(QSqlDatabase&, QString*);
    static const Step steps[] = {fromUnversioned, addHandledTable, addWakeTable};
    static_assert(std::size(steps) == kVersion);
    // The write lock first (waiting for it like any writer): a transaction
    // that read first could not take it once another program has written.
    if (const Upgrade begun = control(db, QStringLiteral("BEGIN IMMEDIATE"), error);
        begun != Upgrade::Done) {
        return begun;
    }
    int fromVersion = -1;
    {
        QSqlQuery query(db);
        if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next()) {
            fromVersion = query.value(0).toInt();
        }
    }
    Upgrade result = Upgrade::Done;
    if (fromVersion < 0 || fromVersion > kVersion) {
        setError(error, QStringLiteral("no upgrade from layout version %1").arg(fromVersion));
        result = Upgrade::Failed;
    }
    for (int version = fromVersion; version < kVersion && result == Upgrade::Done; ++version) {
        result = steps[version](db, error);
    }
    // Another program may have upgraded it meanwhile: then nothing is left to do.
    if (result == Upgrade::Done && fromVersion < kVersion &&
        !execute(db, QStringLiteral("PRAGMA user_version = %1").arg(kVersion), error)) {
        result = Upgrade::Failed;
    }
    if (result == Upgrade::Done) {
        result = control(db, QStringLiteral("COMMIT"), error);
    }
    if (result != Upgrade::Done) {
        control(db, QStringLiteral("ROLLBACK"), nullptr);
    }
    return result;
}

namespace {
// Set before any other program can open the file: switching a shared file
// needs it to itself.
bool useWriteAheadLog(QSqlDatabase& db, QString* error) {
    QSqlQuery query(db);
    if (query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) && query.next() &&
        query.value(0).toString() == u"wal") {
        return true;
    }
    setError(error, query.lastError().text());
    return false;
}

// Makes a rename durable.
void syncFolder(const QString& filePath) {
    const int fd = ::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
}  // namespace

bool ClockSchema::createDatabaseFile(const QString& filePath, QString* error,
                                     const FillStep& fill) {
    if (QFileInfo::exists(filePath)) {
        setError(error, QStringLiteral("file exists: %1").arg(filePath));
        return false;
    }
    const QString partPath =
        filePath + QStringLiteral(".new-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString connectionName = QStringLiteral("velmora-create-") + partPath;
    bool created = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
        db.setDatabaseName(partPath);
        if (!db.open()) {
            setError(error, db.lastError().text());
        } else {
            created = useWriteAheadLog(db, error) && createSchema(db, error) &&
                      (!fill || fill(db, error));
            // Every query is gone by now: the close folds the log into the
            // file before it takes its name.
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connectionName);
    // QFile::rename never replaces an existing file.
    if (created && !QFile::rename(partPath, filePath)) {
        setError(error, QStringLiteral("cannot create %1").arg(filePath));
        created = false;
    }
    if (created) {
        syncFolder(filePath);
    }
    for (const char* side : {"-journal", "-wal", "-shm"}) {
        QFile::remove(partPath + QLatin1String(side));
    }
    if (QFileInfo::exists(partPath)) {
        QFile::remove(partPath);
    }
    return created;
}
