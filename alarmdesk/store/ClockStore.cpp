/*
 * Opens the alarm database in a folder, checks it, brings it to the current layout and runs the
 * task and note queries on it. OpenDatabase first judges the file from outside (folder,
 * permissions, header, log), then checkAndPrepare works on it through a real connection. From then
 * on the queries go through connection(), which keeps one connection per thread and store, and
 * nearly all of them by way of open() or execute(). Path, open flag, last error and the reasons
 * for a failed open are shared between threads under m_mutex; failureMessage turns those reasons
 * into the user's text.
 */
#include "alarmdesk/store/ClockStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtEndian>
#include <atomic>

#include <unistd.h>

#include "alarmdesk/store/BusyError.h"
#include "alarmdesk/store/ClockSchema.h"
#include "shared/platform/ProgramFolders.h"

namespace {

const QString kDriver = QStringLiteral("QSQLITE");
// The smallest page SQLite writes: a shorter file holds no database.
constexpr qint64 kSmallestPage = 512;

// One counter serves both the stores and the read-only probes, so no two of them get the same
// number. It is atomic because stores may be made and probes run on different threads.
int nextSerial() {
    static std::atomic<int> serial{0};
    return ++serial;
}

}  // namespace

// The serial becomes part of every connection name, which keeps two stores on the same thread from
// sharing a connection.
ClockStore::ClockStore() : m_serial(nextSerial()) {}

ClockStore::~ClockStore() {
    // Qt keeps named connections in a global registry, so they would outlive the store if they
    // were not removed here.
    Close();
}

QString ClockStore::fileName() {
    return QStringLiteral("Clocks.db");
}

QString ClockStore::openFailedMessage() {
    return QStringLiteral("打开数据失败！");
}

QString ClockStore::busyMessage() {
    return openFailedMessage() + QStringLiteral("\r\n错误原因：") + busyReason();
}

QString ClockStore::defaultFolder() {
    return velmora::platform::dataDir(QString::fromLatin1(velmora::platform::kAlarmProgram));
}

// Reads the header with plain file calls and leaves SQLite out of it. The version is the number in
// bytes 60 to 63: 00 00 00 03 gives 3. `layoutVersion` is written only on success, `error` only on
// failure; neither may be null.
bool ClockStore::hasDatabaseHeader(const QString& path, QString* error, int* layoutVersion) {
    // Only a file that starts as an SQLite database is handed to SQLite, so
    // nothing else (an empty file, random bytes, another program's file) is
    // ever written to, not even by a journal rollback.
    static const QByteArray magic("SQLite format 3\0", 16);
    // PRAGMA user_version: a big-endian 32-bit number in the header.
    constexpr int kUserVersionOffset = 60;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return false;
    }
    // 64 bytes cover both the 16 bytes of the magic text and the version field that ends the
    // range.
    const QByteArray header = file.read(kUserVersionOffset + 4);
    if (file.size() < kSmallestPage || !header.startsWith(magic)) {
        *error = QStringLiteral("not an SQLite database: %1").arg(path);
        return false;
    }
    *layoutVersion = qFromBigEndian<qint32>(header.constData() + kUserVersionOffset);
    return true;
}

int ClockStore::loggedLayoutVersion(const QString& path) {
    // A later program's change may still sit in the write-ahead log beside
    // the file. Only a read-only connection reads it: one that may write
    // would fold the log into the file when it closes, changing the file
    // the user was told is untouched. 0 when the log cannot be read (a
    // read-write open checks the version again).
    if (QFileInfo(path + QStringLiteral("-wal")).size() <= 0) {
        // A missing log has size 0 too. The 0 passes the caller's "newer than kVersion" test, so
        // the open goes on.
        return 0;
    }
    // A fresh serial for each probe: adding a connection under a name already in use would replace
    // that connection.
    const QString name = QStringLiteral("velmora-clocks-probe-%1").arg(nextSerial());
    int version = 0;
    {
        // This block ends the life of `db` before removeDatabase, which needs every copy of the
        // connection and every query on it to be gone.
        QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, name);
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("PRAGMA user_version")) && query.next()) {
                version = query.value(0).toInt();
            }
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return version;
}

// Creating files beside the database needs write and search permission on the folder. The file
// itself is tested only if it exists, so a first start in a writable folder passes.
bool ClockStore::isWritableLocation(const QString& path) {
    // SQLite writes its journal (or log) beside the file.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0 &&
           (!QFileInfo::exists(path) || ::access(QFile::encodeName(path).constData(), W_OK) == 0);
}

// Needs m_path and m_open set beforehand, since connection() hands out nothing otherwise. The
// order matters: the pages are checked before the version is trusted, and the version is settled
// before anything is written.
bool ClockStore::checkAndPrepare(QString* error, bool* busy) {
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        *error = lastError();
        *busy = isBusy();
        return false;
    }
    QSqlQuery query(db);
    // Takes the reason from the shared `query`, so it has to be called before that query runs
    // anything else.
    const auto failed = [&] {
        *error = query.lastError().text();
        *busy = isBusyError(query.lastError());
        return false;
    };
    // A read-write connection rolls back the journal of a write that was cut
    // off (a hot journal) before it reads; quick_check then reads every page,
    // so a damaged file fails here and not as a row that cannot be loaded.
    if (!query.exec(QStringLiteral("PRAGMA quick_check")) || !query.next()) {
        return failed();
    }
    // A sound file answers with the single row "ok"; otherwise the first row describes a problem
    // and goes into the error text.
    if (query.value(0).toString() != u"ok") {
        *error = QStringLiteral("damaged database: %1").arg(query.value(0).toString());
        return false;
    }
    if (!query.exec(QStringLiteral("PRAGMA user_version")) || !query.next()) {
        return failed();
    }
    const int version = query.value(0).toInt();
    // Ends the read before upgradeSchema begins its own transaction on this connection. A
    // statement left open could hold an old snapshot and keep the write lock out of reach.
    query.finish();
    if (version > ClockSchema::kVersion) {
        // Written by a later program (in a log not yet folded into the file).
        refuseNewerLayout(version, error);
        return false;
    }
    // A version 1 file, for example, gets the handled table and then the wake table and ends at
    // version 3.
    if (version < ClockSchema::kVersion) {
        switch (ClockSchema::upgradeSchema(db, error)) {
            case ClockSchema::Upgrade::Done:
                break;
            // `error` is still empty here, so OpenDatabase reports success. Returning now also
            // skips the journal mode change below, which would write to the file.
            case ClockSchema::Upgrade::OtherLayout:
                // Not the program's tables: left exactly as it is; loading
                // tells the user.
                return true;
            // upgradeSchema has already put SQLite's text into `error`; only the flag is missing.
            case ClockSchema::Upgrade::Busy:
                *busy = true;
                return false;
            case ClockSchema::Upgrade::Failed:
                return false;
        }
    }
    // Files made by createDatabaseFile are in this mode already, and asking again changes nothing;
    // this is for files that came with another journal mode.
    if (!query.exec(QStringLiteral("PRAGMA journal_mode = WAL")) || !query.next()) {
        return failed();
    }
    return true;
}

void ClockStore::refuseNewerLayout(int version, QString* error) {
    *error = QStringLiteral("layout version %1 is newer than %2")
                 .arg(version)
                 .arg(ClockSchema::kVersion);
    // Locks the mutex itself, so callers must not hold it. A version above 0 makes failureMessage
    // choose the "newer program" text before any other.
    QMutexLocker lock(&m_mutex);
    m_newerLayout = version;
}

// OpenDatabase judges the outcome by `error` alone, so every path that returns true must leave it
// empty.
bool ClockStore::checkFile(const QString& path, QString* error) {
    if (!QFileInfo::exists(path) && ClockSchema::createDatabaseFile(path, error)) {
        return true;
    }
    // Nothing was created and nothing is there: the reason from createDatabaseFile stands. If the
    // file exists by now, that reason no longer applies and is cleared below.
    if (!QFileInfo::exists(path)) {
        return false;
    }
    // Made by another program a moment ago, or there before: checked alike.
    error->clear();
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("not a file: %1").arg(path);
        return false;
    }
    int version = 0;
    if (!hasDatabaseHeader(path, error, &version)) {
        return false;
    }
    // Refused before SQLite may write, so not one byte of it changes.
    if (version <= ClockSchema::kVersion) {
        // The header's version is known to be acceptable, so only the log can still raise it.
        // Header 3 with 4 in the log gives 4 and is refused; header 3 without a log gives 0 and
        // passes.
        version = loggedLayoutVersion(path);
    }
    if (version > ClockSchema::kVersion) {
        refuseNewerLayout(version, error);
        return false;
    }
    return true;
}

// An empty `error` means success at every stage, and each stage runs only if the one before left
// it empty. The mutex is taken in short stretches because Close, connection and refuseNewerLayout
// lock it themselves.
bool ClockStore::OpenDatabase(const QString& folder) {
    Close();
    {
        QMutexLocker lock(&m_mutex);
        m_newerLayout = 0;
        m_busy = false;
    }
    const QString path = QDir(folder).filePath(fileName());
    QString error;
    bool readOnly = false;
    bool busy = false;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        error = QStringLiteral("no data folder: %1").arg(folder);
    } else if (!isWritableLocation(path)) {
        readOnly = true;
        error = QStringLiteral("read-only: %1").arg(path);
    } else {
        checkFile(path, &error);
    }
    if (error.isEmpty()) {
        // Has to come before checkAndPrepare, whose connection() needs both values.
        QMutexLocker lock(&m_mutex);
        m_path = path;
        m_open = true;
    }
    if (error.isEmpty() && !checkAndPrepare(&error, &busy)) {
        // Drops the connection used for the check and clears m_open, so no query can reach a file
        // that failed.
        Close();
    }
    // The path is kept after a failure too, because failureMessage names it. The error and busy
    // flag replace whatever connection() recorded along the way.
    QMutexLocker lock(&m_mutex);
    m_path = path;
    m_lastError = error;
    m_readOnly = readOnly;
    m_busy = busy;
    return error.isEmpty();
}

// The most specific reason wins: newer layout, then read-only, then busy, then the bare message.
QString ClockStore::failureMessage() const {
    QMutexLocker lock(&m_mutex);
    if (m_newerLayout > 0) {
        return openFailedMessage() +
               QStringLiteral(
                   "\r\n错误原因：数据文件（%1）由更新版本的Velmora闹钟写入（数据版本 %2，"
                   "本程序只认识到版本 %3）。请安装最新版本的Velmora闹钟后再打开，"
                   "数据文件未作任何改动。")
                   .arg(QDir::toNativeSeparators(m_path))
                   .arg(m_newerLayout)
                   .arg(ClockSchema::kVersion);
    }
    if (m_readOnly) {
        return openFailedMessage() +
               QStringLiteral("\r\n错误原因：数据文件或其所在的文件夹不可写（%1）")
                   .arg(QDir::toNativeSeparators(m_path));
    }
    if (m_busy) {
        return busyMessage();
    }
    return openFailedMessage();
}

bool ClockStore::isBusy() const {
    QMutexLocker lock(&m_mutex);
    return m_busy;
}

// Applies to connections opened afterwards; those already open keep the timeout they were given.
void ClockStore::setBusyTimeout(int milliseconds) {
    QMutexLocker lock(&m_mutex);
    m_busyTimeoutMs = milliseconds;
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

// Text and busy flag change under one lock, so a reader never pairs them from two different
// errors.
void ClockStore::setLastError(const QString& error, bool busy) {
    QMutexLocker lock(&m_mutex);
    m_lastError = error;
    m_busy = busy;
}

void ClockStore::setLastError(const QSqlError& error) {
    setLastError(error.text(), isBusyError(error));
}

// Removes the connections of all threads, so no thread may still be using one or hold a query on
// it. m_path stays as it was.
void ClockStore::Close() {
    QMutexLocker lock(&m_mutex);
    for (const QString& name : std::as_const(m_connectionNames)) {
        QSqlDatabase::removeDatabase(name);
    }
    m_connectionNames.clear();
    m_open = false;
}

// Qt allows a connection to be used only in the thread that created it, hence the thread in the
// name. On failure the result is a default QSqlDatabase, which callers detect with isOpen().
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
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(m_busyTimeoutMs));
    if (!db.open()) {
        m_lastError = db.lastError().text();
        m_busy = isBusyError(db.lastError());
        // Lets go of the last copy, since removeDatabase expects the connection to be unused.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
        return {};
    }
    // With write-ahead logging a commit costs one sync of the log, and still
    // survives a power cut.
    QSqlQuery(db).exec(QStringLiteral("PRAGMA synchronous = FULL"));
    m_connectionNames << name;
    return db;
}

// Without a connection the result is a default RecordSet. A failing query is recorded for
// lastError() and isBusy(), and the unopened set is returned.
RecordSet ClockStore::open(const QString& table, const QString& sql, const QVariantList& params,
                           Access access) {
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return {};
    }
    QSqlError error;
    RecordSet set(db, table, sql, params, access == Access::Updatable, &error);
    if (!set.isOpen()) {
        setLastError(error);
    }
    return set;
}

// Frees memory of the calling thread's connection only.
void ClockStore::ReleaseCache() {
    execute(QStringLiteral("PRAGMA shrink_memory"), {});
}

// Parameters bind to the question marks in order. Success means the statement ran, not that a row
// matched: an update for an ID that does not exist returns true.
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
        setLastError(query.lastError());
    }
    return ok;
}

// The sort key is one logical value, not two columns: round_type 2 with clock_type 3 gives 1,
// round_type 0 with clock_type 3 gives 0. Rows where both are non-zero therefore come last.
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

// The condition matches no row, so the set has the table's columns but starts empty.
RecordSet ClockStore::OpenNewClock() {
    return open(ClockSchema::clocksTable(), QStringLiteral("select * from Clocks where 1=0"), {},
                Access::Updatable);
}

RecordSet ClockStore::OpenDoneClocks(int clockType) {
    return open(ClockSchema::clocksTable(),
                QStringLiteral("select * from Clocks where clock_type = ? and state = 1"),
                {clockType}, Access::ReadOnly);
}

RecordSet ClockStore::OpenAllClocks() {
    return open(ClockSchema::clocksTable(), QStringLiteral("select * from Clocks order by ID"), {},
                Access::ReadOnly);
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

// The triggers on Clocks remove the task's rows from clock_handled and clock_wake along with it.
bool ClockStore::DeleteClock(int id) {
    return execute(QStringLiteral("delete from Clocks where ID = ?"), {id});
}

// A failed read gives an empty result just as an empty table does, and leaves lastError()
// unchanged. Rows whose text is no valid date-time are skipped.
QHash<int, WallTime> ClockStore::ReadHandledMoments() {
    QHash<int, WallTime> moments;
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return moments;
    }
    // A file of another layout has no such table: nothing was handled.
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("select ID, handled from clock_handled"))) {
        while (query.next()) {
            const WallTime moment = WallTime::fromText(query.value(1).toString());
            if (moment.isValid()) {
                moments.insert(query.value(0).toInt(), moment);
            }
        }
    }
    return moments;
}

// Writes all moments or none. Selecting the ID from Clocks means a task deleted meanwhile gets no
// row, and "or replace" keeps one row per task; if an ID is listed twice, the later moment stays.
bool ClockStore::WriteHandledMoments(const QList<std::pair<int, WallTime>>& moments) {
    QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return false;
    }
    QSqlQuery query(db);
    // Takes the write lock at the start, so waiting for another writer happens here and not
    // halfway through the rows.
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
        setLastError(query.lastError());
        return false;
    }
    bool ok =
        query.prepare(QStringLiteral("insert or replace into clock_handled (ID, handled) "
                                     "select ID, ? from Clocks where ID = ?"));
    for (const auto& [id, moment] : moments) {
        query.bindValue(0, moment.toText());
        query.bindValue(1, id);
        // After the first failure nothing more is run, so the query still holds that error.
        ok = ok && query.exec();
    }
    ok = ok && query.exec(QStringLiteral("COMMIT"));
    if (!ok) {
        // The error is saved first, and the rollback uses a query of its own.
        setLastError(query.lastError());
        QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    }
    return ok;
}

QSet<int> ClockStore::ReadWakingTasks() {
    QSet<int> ids;
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return ids;
    }
    QSqlQuery query(db);
    query.setForwardOnly(true);
    if (query.exec(QStringLiteral("select ID from clock_wake"))) {
        while (query.next()) {
            ids.insert(query.value(0).toInt());
        }
    }
    return ids;
}

// Setting a task that is already marked changes nothing, and an ID without a task adds no row;
// both count as success.
bool ClockStore::SetWakesComputer(int id, bool wakes) {
    return wakes ? execute(QStringLiteral("insert or ignore into clock_wake (ID) "
                                          "select ID from Clocks where ID = ?"),
                           {id})
                 : execute(QStringLiteral("delete from clock_wake where ID = ?"), {id});
}

// SQLite changes this number when another connection commits to the file, not for this
// connection's own writes. Values are comparable only on the same connection, so only within one
// thread and between two calls of Close.
std::optional<qint64> ClockStore::DataVersion() {
    const QSqlDatabase db = connection();
    if (!db.isOpen()) {
        return std::nullopt;
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("PRAGMA data_version")) || !query.next()) {
        return std::nullopt;
    }
    const qint64 version = query.value(0).toLongLong();
    // Ends the read it began: a read left open would keep this connection
    // on an old snapshot.
    query.finish();
    return version;
}

// The dates are stored as year-first text, so sorting the text puts the oldest edit first.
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
