#include "alarmdesk/store/ClockStore.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <atomic>

#include "alarmdesk/store/ClockSchema.h"
#include "shared/platform/ProgramFolders.h"

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

int nextSerial() {
    static std::atomic<int> serial{0};
    return ++serial;
}

}  // namespace

ClockStore::ClockStore() : m_serial(nextSerial()) {}

ClockStore::~ClockStore() {
    Close();
}

QString ClockStore::fileName() {
    return QStringLiteral("Clocks.db");
}

QString ClockStore::openFailedMessage() {
    return QStringLiteral("打开数据失败！");
}

QString ClockStore::defaultFolder() {
    return velmora::platform::dataDir(QString::fromLatin1(velmora::platform::kAlarmProgram));
}

bool ClockStore::isReadableDatabase(const QString& path, QString* error) {
    // Read-only first: a file that is not a database is never written to.
    const QString name = QStringLiteral("velmora-check-%1").arg(quintptr(QThread::currentThread()));
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            ok = query.exec(QStringLiteral("select count(*) from sqlite_master")) && query.next();
            if (!ok) {
                *error = query.lastError().text();
            }
            query.finish();
            db.close();
        } else {
            *error = db.lastError().text();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ok;
}

bool ClockStore::OpenDatabase(const QString& folder) {
    Close();
    const QString path = QDir(folder).filePath(fileName());
    QString error;
    const QFileInfo info(path);
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        error = QStringLiteral("no data folder: %1").arg(folder);
    } else if (!info.exists()) {
        ClockSchema::createDatabaseFile(path, &error);
    } else if (!info.isFile()) {
        error = QStringLiteral("not a file: %1").arg(path);
    } else {
        isReadableDatabase(path, &error);
    }
    if (error.isEmpty()) {
        QMutexLocker lock(&m_mutex);
        m_path = path;
        m_open = true;
    }
    if (error.isEmpty() && !connection().isOpen()) {
        error = lastError();
        Close();
    }
    setLastError(error);
    return error.isEmpty();
}

bool ClockStore::isOpen() const {
    QMutexLocker lock(&m_mutex);
    return m_open;
}

QString ClockStore::filePath() const {
    QMutexLocker lock(&m_mutex);
    return m_path;
}

QString ClockStore::lastError() const {
    QMutexLocker lock(&m_mutex);
    return m_lastError;
}

void ClockStore::setLastError(const QString& error) {
    QMutexLocker lock(&m_mutex);
    m_lastError = error;
}

void ClockStore::Close() {
    QMutexLocker lock(&m_mutex);
    for (const QString& name : std::as_const(m_connectionNames)) {
        QSqlDatabase::removeDatabase(name);
    }
    m_connectionNames.clear();
    m_open = false;
}

QSqlDatabase ClockStore::connection() {
    QMutexLocker lock(&m_mutex);
    if (!m_open) {
        return {};
    }
    const QString name = QStringLiteral("velmora-clocks-%1-%2")
                             .arg(m_serial)
                             .arg(quintptr(QThread::currentThread()));
    if (m_connectionNames.contains(name)) {
        return QSqlDatabase::database(name, false);
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
    db.setDatabaseName(m_path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open()) {
        m_lastError = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return {};
    }
    m_connectionNames << name;
    return db;
}

RecordSet ClockStore::open(const QString& table, const QString& sql, const QVariantList& params,
                           Access access) {
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return {};
    }
    QString error;
    RecordSet set(db, table, sql, params, access == Access::Updatable, &error);
    if (!set.isOpen()) {
        setLastError(error);
    }
    return set;
}

bool ClockStore::execute(const QString& sql, const QVariantList& params) {
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return false;
    }
    QSqlQuery query(db);
    bool ok = query.prepare(sql);
    for (const QVariant& param : params) {
        query.addBindValue(param);
    }
    ok = ok && query.exec();
    if (!ok) {
        setLastError(query.lastError().text());
    }
    return ok;
}

RecordSet ClockStore::OpenPendingClocks() {
    // The ordering expression is kept as the program has always sent it.
    return open(
        ClockSchema::clocksTable(),
        QStringLiteral("select * from Clocks where state = 0 order by round_type and clock_type"),
        {}, Access::ReadOnly);
}

RecordSet ClockStore::OpenClockById(int id, Access access) {
    return open(ClockSchema::clocksTable(), QStringLiteral("select * from Clocks where ID = ?"),
                {id}, access);
}

RecordSet ClockStore::OpenNewClock() {
    return open(ClockSchema::clocksTable(), QStringLiteral("select * from Clocks where 1=0"), {},
                Access::Updatable);
}

RecordSet ClockStore::OpenDoneClocks(int clockType) {
    return open(ClockSchema::clocksTable(),
                QStringLiteral("select * from Clocks where clock_type = ? and state = 1"),
                {clockType}, Access::ReadOnly);
}

bool ClockStore::MarkClockDone(int id) {
    return execute(QStringLiteral("update Clocks set state = 1 where ID = ?"), {id});
}

bool ClockStore::SetClockStopDate(int id, const WallTime& stopDate) {
    if (!stopDate.isValid()) {
        setLastError(QStringLiteral("invalid date-time"));
        return false;
    }
    return execute(QStringLiteral("update Clocks set stop_date = ? where ID = ?"),
                   {stopDate.toText(), id});
}

bool ClockStore::DeleteClock(int id) {
    return execute(QStringLiteral("delete from Clocks where ID = ?"), {id});
}

RecordSet ClockStore::OpenNotes() {
    return open(ClockSchema::notesTable(),
                QStringLiteral("select * from tb_note order by lastEditDate"), {},
                Access::ReadOnly);
}

RecordSet ClockStore::OpenNoteById(int id, Access access) {
    return open(ClockSchema::notesTable(), QStringLiteral("select * from tb_note where ID = ?"),
                {id}, access);
}

RecordSet ClockStore::OpenNewNote() {
    return open(ClockSchema::notesTable(), QStringLiteral("select * from tb_note where 1=0"), {},
                Access::Updatable);
}

bool ClockStore::DeleteNote(int id) {
    return execute(QStringLiteral("delete from tb_note where ID = ?"), {id});
}
