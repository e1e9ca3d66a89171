/*
 * Turns plain iCalendar lines into the bytes of a file, imports them into a fresh task store and
 * reads the rows back. A test passes the result of calendar() to import(), which adds the
 * fixture's store and clock, and then checks the report and the stored rows. The store is opened
 * in SetUp, so a derived fixture with a SetUp of its own has to call this one first.
 */
#pragma once

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QVariantMap>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ical/TaskCalendar.h"
#include "alarmdesk/store/ClockStore.h"
#include "store/TestRows.h"

inline QString s(const char* text) {
    return QString::fromUtf8(text);
}

// A task store in a temporary folder and a clock set to 2026-03-01 10:00:00
// (local time: the tests run in Asia/Shanghai).
class IcalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock.set(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        // A fatal failure here makes GoogleTest skip the test body, so no test runs on a store
        // that did not open.
        ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
    }

    // Every row of `from`, in ID order, without its ID.
    static QList<QVariantMap> rows(ClockStore& from) {
        QList<QVariantMap> out;
        QSqlQuery q(from.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("select * from Clocks order by ID")));
        while (q.next()) {
            QVariantMap row;
            const QSqlRecord record = q.record();
            for (int i = 0; i < record.count(); ++i) {
                // IDs depend on what a store held before. Without them the rows of two stores can
                // be compared directly.
                if (record.fieldName(i) != u"ID") {
                    row.insert(record.fieldName(i), record.value(i));
                }
            }
            out << row;
        }
        return out;
    }

    // A failed query gives -1, which cannot pass for an empty table.
    static int rowCount(ClockStore& from) {
        QSqlQuery q(from.connection());
        return q.exec(QStringLiteral("select count(*) from Clocks")) && q.next()
                   ? q.value(0).toInt()
                   : -1;
    }

    velmora::ical::ImportReport import(const QByteArray& data,
                                       const velmora::ical::ImportOptions& options = {}) {
        return velmora::ical::importTasks(store, data, options, clock);
    }

    // Declared before the store, so it is destroyed after it: the folder is removed only once the
    // store is gone.
    QTemporaryDir dir;
    ClockStore store;
    ManualClock clock;
};

// One VCALENDAR around the given lines (joined with CR LF).
inline QByteArray calendar(const QStringList& lines) {
    // The empty last entry makes the text end with CR LF, so two results can be put one after the
    // other as one file.
    return (QStringList{QStringLiteral("BEGIN:VCALENDAR"), QStringLiteral("VERSION:2.0"),
                        QStringLiteral("PRODID:-//Test//Test//EN")} +
            lines + QStringList{QStringLiteral("END:VCALENDAR"), QString()})
        .join(QStringLiteral("\r\n"))
        .toUtf8();
}
