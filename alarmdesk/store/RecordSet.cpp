/*
 * Holds the rows of one query in one of two ways and carries edits back to the table. A read-only
 * set keeps its SQLite query open and steps through it, while an updatable set copies its rows
 * into memory at once, so that it can write and re-read them by ID. Edits collect in a pending map
 * that value() consults before the stored row; update() turns the map into one insert or update,
 * then reads the written row back. Failures after opening are thrown as DatabaseError, but a
 * failed open only leaves the set closed, with the reason in the constructor's error argument.
 */
#include "alarmdesk/store/RecordSet.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <limits>
#include <optional>
#include <vector>

#include "alarmdesk/store/BusyError.h"
#include "alarmdesk/store/ClockSchema.h"
#include "alarmdesk/store/DatabaseError.h"

namespace {
// A locked file is said so in the user's words: it is not the data's fault.
DatabaseError queryFailure(const QSqlError& error) {
    // The busy flag travels with the exception, so callers can tell a lock that may go away from a
    // real failure.
    if (isBusyError(error)) {
        return DatabaseError(busyReason(), true);
    }
    return DatabaseError(error.text());
}
}  // namespace

// State of an open set; a closed or moved-from RecordSet has none, which is why the public methods
// test `d` first. The row being added lives only in `pending` until update() appends it to `rows`.
struct RecordSet::Private {
    QSqlDatabase db;
    QString table;
    bool updatable = false;
    QSqlQuery query;              // read-only sets: the streaming query
    QHash<QString, int> columns;  // column name -> index
    QStringList columnNames;
    std::vector<QSqlRecord> rows;  // updatable sets: every row
    qsizetype position = 0;        // updatable sets: index into rows
    bool onRow = false;            // read-only sets: the query stands on a row
    bool empty = true;
    bool adding = false;
    QHash<QString, QVariant> pending;  // changes not yet written

    // Doubles as the existence check: setValue() calls it just for the exception, before a name
    // can reach the SQL text.
    int indexOf(const QString& column) const {
        const auto it = columns.constFind(column);
        if (it == columns.constEnd()) {
            throw DatabaseError(QStringLiteral("找不到列：%1").arg(column));
        }
        return it.value();
    }

    // Says whether a stored row is under the cursor. A row begun with addNew() does not count, so
    // callers that accept one test `adding` as well.
    bool current() const { return updatable ? position < qsizetype(rows.size()) : onRow; }

    void requireUpdatable() const {
        if (!updatable) {
            throw DatabaseError(QStringLiteral("记录集为只读"));
        }
    }

    // Reads one row again after a write, because defaults and conversions made by SQLite are not
    // known from the bound values. The row must still exist: finding none throws just as a failed
    // query does.
    QSqlRecord fetchRow(const QVariant& id) {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("select * from %1 where ID = ?").arg(table));
        q.addBindValue(id);
        if (!q.exec() || !q.next()) {
            throw queryFailure(q.lastError());
        }
        return q.record();
    }
};

namespace {

// The ID for a new row of `table` when SQLite's own choice would leave the
// 32-bit range IDs are read in (after an imported row with the largest ID,
// say): the lowest free positive ID above a used one. Empty when SQLite may
// choose.
std::optional<qint64> explicitNewId(const QSqlDatabase& db, const QString& table) {
    constexpr qint64 kLargestId = std::numeric_limits<qint32>::max();
    QSqlQuery q(db);
    q.prepare(
        QStringLiteral("select max(coalesce((select seq from sqlite_sequence where name = ?), 0),"
                       " coalesce((select max(ID) from %1), 0))")
            .arg(table));
    q.addBindValue(table);
    // The larger of the AUTOINCREMENT counter and the highest ID decides. At 2147483646 SQLite's
    // next ID is 2147483647 and still fits, so only a value of 2147483647 or more needs a chosen
    // ID. If this query fails, the choice is left to SQLite too.
    if (!q.exec() || !q.next() || q.value(0).toLongLong() < kLargestId) {
        return std::nullopt;
    }
    q.finish();
    QSqlQuery gap(db);
    // Looks for used IDs whose successor is free and takes the smallest. With IDs 1, 2, 5 and
    // 2147483647 the candidates are 2 and 5, giving 3; with 2147483647 alone there is no candidate
    // and coalesce gives 1. The upper bound on ID keeps the result within 32 bits.
    if (!gap.exec(QStringLiteral("select coalesce(min(ID) + 1, 1) from %1 t"
                                 " where ID >= 0 and ID < %2 and not exists"
                                 " (select 1 from %1 u where u.ID = t.ID + 1)")
                      .arg(table)
                      .arg(kLargestId)) ||
        !gap.next()) {
        throw queryFailure(gap.lastError());
    }
    return gap.value(0).toLongLong();
}
bool isDateTimeColumn(const QString& table, const QString& column) {
    // A table other than the notes table is looked up among the task columns, and an unknown
    // column counts as not a date-time.
    const auto& columns = table == ClockSchema::notesTable() ? ClockSchema::notesColumns()
                                                             : ClockSchema::clocksColumns();
    for (const auto& c : columns) {
        if (c.name == column) {
            return c.kind == ClockSchema::Kind::DateTime;
        }
    }
    return false;
}
}  // namespace

// These members are defaulted here rather than in the header because unique_ptr can destroy
// Private only where its definition is complete.
RecordSet::RecordSet() = default;
RecordSet::RecordSet(RecordSet&&) noexcept = default;
RecordSet& RecordSet::operator=(RecordSet&&) noexcept = default;
RecordSet::~RecordSet() = default;

RecordSet::RecordSet(const QSqlDatabase& db, const QString& table, const QString& sql,
                     const QVariantList& params, bool updatable, QSqlError* error)
    : d(std::make_unique<Private>()) {
    d->db = db;
    d->table = table;
    d->updatable = updatable;
    d->query = QSqlQuery(db);
    // Has to be set before the query runs. Rows are read strictly forward, so Qt need not cache
    // the ones already passed.
    d->query.setForwardOnly(true);
    bool ok = d->query.prepare(sql);
    for (const QVariant& param : params) {
        d->query.addBindValue(param);
    }
    // A failed prepare must not be followed by exec, which would replace the error that explains
    // it.
    ok = ok && d->query.exec();
    if (!ok) {
        if (error) {
            *error = d->query.lastError();
        }
        // The error is copied out first, since the query that holds it is destroyed here. Without
        // `d`, isOpen() reports false.
        d.reset();
        return;
    }
    const QSqlRecord record = d->query.record();
    for (int i = 0; i < record.count(); ++i) {
        d->columns.insert(record.fieldName(i), i);
        d->columnNames << record.fieldName(i);
    }
    d->onRow = d->query.next();
    // Reading to the end and finishing the statement ends its read on the database before update()
    // writes through the same connection. Afterwards `position` indexes the copied rows and
    // `onRow` is no longer used.
    if (updatable) {
        while (d->onRow) {
            d->rows.push_back(d->query.record());
            d->onRow = d->query.next();
        }
        d->query.finish();
        d->empty = d->rows.empty();
    } else {
        d->empty = !d->onRow;
    }
}

bool RecordSet::isOpen() const {
    return d != nullptr;
}

bool RecordSet::isEmpty() const {
    return !d || d->empty;
}

bool RecordSet::atEnd() const {
    return !d || !d->current();
}

void RecordSet::moveNext() {
    if (!d || !d->current()) {
        return;
    }
    // Edits not written by update() are dropped when the cursor moves, so they cannot end up on
    // the next row.
    d->pending.clear();
    d->adding = false;
    if (d->updatable) {
        ++d->position;
    } else {
        d->onRow = d->query.next();
    }
}

bool RecordSet::hasColumn(const QString& column) const {
    return d && d->columns.contains(column);
}

quint64 RecordSet::rowDigest() const {
    if (!d || !d->current()) {
        return 0;
    }
    // Each value hashed by its kind (as SQLite gives it back), mixed in column
    // order: cheap enough to take at every load of a task.
    size_t digest = 0;
    // The running digest is shifted into each step, so the same values in another column order
    // give another result. Different seeds keep kinds apart: the text "1" and the integer 1 are
    // not hashed alike.
    for (int i = 0; i < d->columnNames.size(); ++i) {
        const QVariant value = d->updatable ? d->rows[d->position].value(i) : d->query.value(i);
        size_t part = 0;
        if (value.isNull()) {
            part = 1;
        } else if (value.typeId() == QMetaType::QString) {
            part = qHash(*static_cast<const QString*>(value.constData()), 2);
        } else if (value.typeId() == QMetaType::LongLong) {
            part = qHash(value.toLongLong(), 3);
        } else {
            part = qHash(value.toString(), size_t(value.typeId()));
        }
        digest ^= part + 0x9e3779b97f4a7c15ULL + (digest << 6) + (digest >> 2);
    }
    return digest;
}

QVariant RecordSet::value(const QString& column) const {
    if (!d) {
        throw DatabaseError(QStringLiteral("记录集未打开"));
    }
    // Checked before anything else, so that a misspelt column throws even on a new row, where an
    // unset column would otherwise read as NULL.
    const int index = d->indexOf(column);
    const auto it = d->pending.constFind(column);
    if (it != d->pending.constEnd()) {
        return it.value();
    }
    // Must come before the current-row test: the cursor may still stand on an older row, whose
    // values do not belong to the new one.
    if (d->adding) {
        return {};
    }
    if (!d->current()) {
        throw DatabaseError(QStringLiteral("没有当前记录"));
    }
    return d->updatable ? d->rows[d->position].value(index) : d->query.value(index);
}

void RecordSet::addNew() {
    if (!d) {
        throw DatabaseError(QStringLiteral("记录集未打开"));
    }
    d->requireUpdatable();
    // Drops unsaved edits of the current row, which would otherwise be inserted with the new one.
    d->pending.clear();
    d->adding = true;
}

void RecordSet::setValue(const QString& column, const QVariant& value) {
    if (!d) {
        throw DatabaseError(QStringLiteral("记录集未打开"));
    }
    d->requireUpdatable();
    d->indexOf(column);
    // update() finds its row by ID, so an edited ID would make the row lose its key.
    if (column == u"ID") {
        throw DatabaseError(QStringLiteral("ID 由数据库分配"));
    }
    if (!d->adding && !d->current()) {
        throw DatabaseError(QStringLiteral("没有当前记录"));
    }
    QVariant stored = value;
    // Texts are parsed and written out again, so the column keeps one format: "2024-05-01" is
    // stored as "2024-05-01 00:00:00". A QVariant without a type skips these branches and stores
    // NULL, whereas an empty text is refused.
    if (isDateTimeColumn(d->table, column) && value.typeId() == QMetaType::QString) {
        // Date-time columns hold only texts that read back as a moment.
        const WallTime moment = WallTime::fromText(value.toString());
        if (!moment.isValid()) {
            throw DatabaseError(QStringLiteral("日期时间无效：%1").arg(value.toString()));
        }
        stored = moment.toText();
    } else if (value.typeId() == QMetaType::QDateTime) {
        const WallTime moment = WallTime::fromDateTime(value.toDateTime());
        if (!moment.isValid()) {
            throw DatabaseError(QStringLiteral("日期时间无效"));
        }
        stored = moment.toText();
    } else if (value.typeId() == QMetaType::Bool) {
        stored = value.toBool() ? 1 : 0;
    }
    d->pending.insert(column, stored);
}

void RecordSet::setValue(const QString& column, const WallTime& value) {
    if (!value.isValid()) {
        throw DatabaseError(QStringLiteral("日期时间无效"));
    }
    setValue(column, QVariant(value.toText()));
}

void RecordSet::update() {
    if (!d) {
        throw DatabaseError(QStringLiteral("记录集未打开"));
    }
    d->requireUpdatable();
    if (!d->adding && !d->current()) {
        throw DatabaseError(QStringLiteral("没有当前记录"));
    }
    // Column names come from the table itself (checked by setValue), values are
    // bound.
    QStringList names;
    QVariantList values;
    // Walking the columns in table order keeps `names` and `values` in step, which the positional
    // placeholders rely on.
    for (const QString& column : std::as_const(d->columnNames)) {
        const auto it = d->pending.constFind(column);
        if (it != d->pending.constEnd()) {
            names << column;
            values << it.value();
        }
    }
    QSqlQuery q(d->db);
    QString sql;
    if (d->adding) {
        if (const std::optional<qint64> id = explicitNewId(d->db, d->table)) {
            names << QStringLiteral("ID");
            values << *id;
        }
        if (names.isEmpty()) {
            sql = QStringLiteral("insert into %1 default values").arg(d->table);
        } else {
            QStringList marks(names.size(), QStringLiteral("?"));
            sql = QStringLiteral("insert into %1 (%2) values (%3)")
                      .arg(d->table, names.join(u','), marks.join(u','));
        }
    } else {
        // Nothing was changed, so no statement runs and the row is not read again.
        if (names.isEmpty()) {
            return;
        }
        // Two changed columns a and b give "set a = ?, b = ? where ID = ?", so the ID has to be
        // the last value bound.
        sql = QStringLiteral("update %1 set %2 = ? where ID = ?")
                  .arg(d->table, names.join(QStringLiteral(" = ?, ")));
        values << d->rows[d->position].value(QStringLiteral("ID"));
    }
    if (!q.prepare(sql)) {
        throw queryFailure(q.lastError());
    }
    for (const QVariant& v : std::as_const(values)) {
        q.addBindValue(v);
    }
    // A failed write throws with `pending` and `adding` untouched, so the caller can call update()
    // again, for instance after a lock.
    if (!q.exec()) {
        throw queryFailure(q.lastError());
    }
    if (d->adding) {
        // The ID is taken before finish(), while the query still holds the result of the insert.
        const QVariant id = q.lastInsertId();
        q.finish();
        // The new row goes to the end whatever order the query asked for, and the cursor moves
        // onto it; a moveNext() from here reaches the end.
        d->rows.push_back(d->fetchRow(id));
        d->position = qsizetype(d->rows.size()) - 1;
        d->empty = false;
    } else {
        q.finish();
        d->rows[d->position] = d->fetchRow(d->rows[d->position].value(QStringLiteral("ID")));
    }
    d->adding = false;
    d->pending.clear();
}

void RecordSet::close() {
    d.reset();
}
