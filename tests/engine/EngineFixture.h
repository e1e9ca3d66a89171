#pragma once

#include <gtest/gtest.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariantMap>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/StoredValue.h"
#include "store/TestRows.h"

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
        return insertClockRow(manager.store().connection(), columns);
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
