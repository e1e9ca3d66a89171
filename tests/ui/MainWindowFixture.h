#pragma once

#include <gtest/gtest.h>

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QVariantMap>
#include <memory>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/WallTime.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "engine/EngineFixture.h"  // at()
#include "shared/web/MessageBoxRecorder.h"
#include "store/TestRows.h"

// A main window on a Clocks.db in a temporary folder, with a hand-set clock,
// recorded message boxes and no hot keys or update check.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        clock.set(at("2024-01-01 00:00:00"));
        ASSERT_TRUE(dir.isValid());
    }

    // Stores a task row before the window opens the database; returns its ID.
    int addRow(const QVariantMap& columns) {
        ClockStore store;
        EXPECT_TRUE(store.OpenDatabase(dir.path()));
        const int id = insertClockRow(store.connection(), columns);
        store.Close();
        return id;
    }

    // A one-time alarm due at `moment`.
    int addOnceAlarm(const char* moment) {
        return addRow({{QStringLiteral("clock_type"), 1},
                       {QStringLiteral("round_type"), 0},
                       {QStringLiteral("state"), 0},
                       {QStringLiteral("clock_name"), QStringLiteral("起床")},
                       {QStringLiteral("stop_date"), QString::fromLatin1(moment)}});
    }

    CalarmdeskDlg::Options options() const {
        CalarmdeskDlg::Options o;
        o.clock = &clock;
        o.dataFolder = dir.path();
        o.hotKeys = false;
        o.versionCheck = false;
        return o;
    }

    CalarmdeskDlg& open(CalarmdeskDlg::Options o) {
        window = std::make_unique<CalarmdeskDlg>(o);
        EXPECT_TRUE(window->OnInitDialog());
        return *window;
    }
    CalarmdeskDlg& open() { return open(options()); }

    QTemporaryDir dir;
    ManualClock clock;
    velmora::web::MessageBoxRecorder messages;
    std::unique_ptr<CalarmdeskDlg> window;
};
