#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "alarmdesk/store/WallTime.h"

class QSqlDatabase;
class QSqlError;

// The rows of one query on the task database, opened by ClockStore.
//
// A read-only set streams its rows forward; an updatable set can also change
// the current row or add a new one. Typical use:
//
//   RecordSet rs = store.OpenClockById(id, ClockStore::Access::ReadOnly);
//   if (!rs.isOpen()) ...             // the query failed
//   if (rs.isEmpty()) ...             // no rows
//   for (; !rs.atEnd(); rs.moveNext()) rs.value(u"clock_name"_s) ...
//
//   RecordSet rs = store.OpenNewClock();
//   rs.addNew();
//   rs.setValue(u"clock_name"_s, title);
//   rs.update();                      // the set now stands on the new row
//   int id = StoredValue::toInt32(rs.value(u"ID"_s));
//
// value(), setValue() and update() throw DatabaseError (a missing column, no
// current row, a read-only set, a failed write). A set belongs to the thread
// that opened it and must be closed (or destroyed) before its store is closed.
class RecordSet final {
public:
    RecordSet();  // not open
    RecordSet(RecordSet&&) noexcept;
    RecordSet& operator=(RecordSet&&) noexcept;
    ~RecordSet();

    bool isOpen() const;
    // No rows at all (beginning and end of the set at once).
    bool isEmpty() const;
    // Past the last row (also when empty or closed).
    bool atEnd() const;
    void moveNext();

    bool hasColumn(const QString& column) const;
    // A fingerprint of the current row as stored (every column, pending
    // changes aside): two reads of a row give the same one unless the row
    // changed in between. 0 without a current row.
    quint64 rowDigest() const;
    // The current row's value of a column: NULL, an integer, a real or a text
    // (date-times are "yyyy-MM-dd HH:mm:ss" texts).
    QVariant value(const QString& column) const;

    // Starts a new row (updatable sets); its columns are NULL until set, and
    // the table's defaults fill the unset ones at update().
    void addNew();
    // Changes a column of the current or new row; written by update(). A
    // QDateTime is stored as its local "yyyy-MM-dd HH:mm:ss" text and a bool as
    // 0/1; an invalid date-time, or a text in a date-time column that does not
    // read as one, is refused.
    void setValue(const QString& column, const QVariant& value);
    void setValue(const QString& column, const WallTime& value);
    // Writes the pending changes; afterwards the set stands on the written row,
    // read back with every column (a new row's ID and defaults included).
    void update();

    void close();

private:
    friend class ClockStore;
    struct Private;
    RecordSet(const QSqlDatabase& db, const QString& table, const QString& sql,
              const QVariantList& params, bool updatable, QSqlError* error);

    std::unique_ptr<Private> d;
};
