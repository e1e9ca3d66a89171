#pragma once

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantMap>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/StoredValue.h"

inline QDateTime at(const char* text) {
    return WallTime::fromText(QString::fromLatin1(text)).toDateTime();
}

// A manager on a fresh Clocks.db in a temporary folder, with a hand-set clock.
class EngineFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock.set(at("2024-01-01 00:00:00"));
        ASSERT_TRUE(manager.Open(dir.path()));
    }

    // Inserts a row with exactly these columns; returns its ID.
    int insertRow(const QVariantMap& columns) {
        QSqlQuery q(manager.store().connection());
        QStringList marks(columns.size(), QStringLiteral("?"));
        q.prepare(QStringLiteral("insert into Clocks (%1) values (%2)")
                      .arg(columns.keys().join(u','), marks.join(u',')));
        for (const QVariant& v : columns) {
            q.addBindValue(v);
        }
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.lastInsertId().toInt();
    }

    // Inserts a row and files its task through the manager, as an editor does.
    CBaseClock* add(const QVariantMap& columns) {
        const int id = insertRow(columns);
        RecordSet rs = manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
        return manager.AddFromRecord(rs);
    }

    QVariant column(int id, const QString& name) {
        RecordSet rs = manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
        return rs.isEmpty() ? QVariant() : rs.value(name);
    }

    // The seconds in [from, to] at which the task is due (the clock follows).
    QStringList dueSeconds(CBaseClock* task, const char* from, const char* to) {
        QStringList due;
        const WallTime end = WallTime::fromText(QString::fromLatin1(to));
        for (WallTime t = WallTime::fromText(QString::fromLatin1(from)); !(end < t);
             t = t.addSecs(1)) {
            clock.set(t.toDateTime());
            if (task->IsTimeUp(t.toDateTime()) == 1) {
                due << t.toText();
            }
        }
        return due;
    }

    QTemporaryDir dir;
    ManualClock clock;
    CClockManager manager{clock};
};
