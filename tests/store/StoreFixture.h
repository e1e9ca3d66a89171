#pragma once

#include <gtest/gtest.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantMap>

#include "alarmdesk/store/ClockStore.h"

// A store opened on a fresh Clocks.db in a temporary folder.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
    }

    // Inserts a Clocks row with exactly the given columns (raw values, so tests
    // can store what no editor would) and returns its ID.
    int insertClock(const QVariantMap& columns) {
        QSqlQuery q(store.connection());
        QStringList marks(columns.size(), QStringLiteral("?"));
        q.prepare(QStringLiteral("insert into Clocks (%1) values (%2)")
                      .arg(columns.keys().join(u','), marks.join(u',')));
        for (const QVariant& v : columns) {
            q.addBindValue(v);
        }
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        return q.lastInsertId().toInt();
    }

    QVariant column(int id, const QString& name) {
        RecordSet rs = store.OpenClockById(id, ClockStore::Access::ReadOnly);
        return rs.isEmpty() ? QVariant() : rs.value(name);
    }

    QTemporaryDir dir;
    ClockStore store;
};
