#include "alarmdesk/store/mdb/ClocksDbWriter.h"

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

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

// The file is private until renamed, so the empty tables may be committed on
// their own; the rows go in one transaction after them.
bool fill(QSqlDatabase& db, const QList<ClocksDbWriter::TableRows>& tables, QString* error) {
    if (!ClockSchema::createSchema(db, error)) {
        return false;
    }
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
    if (!ok) {
        db.rollback();
    }
    return ok;
}

// Makes the rename itself durable.
void syncFolder(const QString& filePath) {
    const int fd = ::open(QFile::encodeName(QFileInfo(filePath).absolutePath()).constData(),
                          O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool ClocksDbWriter::write(const QString& path, const QList<TableRows>& tables, QString* error) {
    QString ignored;
    error = error ? error : &ignored;
    if (QFileInfo::exists(path)) {
        *error = QStringLiteral("%1 已存在").arg(path);
        return false;
    }
    const QString partPath =
        path + QStringLiteral(".import-") + QUuid::createUuid().toString(QUuid::Id128);
    const QString connection = QStringLiteral("velmora-mdbimport-") + partPath;
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(partPath);
        if (!db.open()) {
            *error = db.lastError().text();
        } else {
            ok = fill(db, tables, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    // QFile::rename never replaces an existing file.
    if (ok && !QFile::rename(partPath, path)) {
        *error = QStringLiteral("无法创建 %1").arg(path);
        ok = false;
    }
    if (ok) {
        syncFolder(path);
    }
    QFile::remove(partPath + QStringLiteral("-journal"));
    if (QFileInfo::exists(partPath)) {
        QFile::remove(partPath);
    }
    return ok;
}

}  // namespace alarmdesk::legacy
