/*
 * Gives a store test an open database without tasks: SetUp() runs before each test body, and the
 * helpers insert a row or read one stored column back by ID.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariantMap>

#include "alarmdesk/store/ClockStore.h"
#include "store/TestRows.h"

// A store opened on a fresh Clocks.db in a temporary folder.
class StoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(store.OpenDatabase(dir.path())) << store.lastError().toStdString();
    }

    int insertClock(const QVariantMap& columns) {
        return insertClockRow(store.connection(), columns);
    }

    QVariant column(int id, const QString& name) {
        RecordSet rs = store.OpenClockById(id, ClockStore::Access::ReadOnly);
        // A missing row and a null column both give a null QVariant.
        return rs.isEmpty() ? QVariant() : rs.value(name);
    }

    // Declared before the store, so the store is destroyed first, while its folder still exists.
    QTemporaryDir dir;
    ClockStore store;
};
