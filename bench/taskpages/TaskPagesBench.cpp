// The home and alarm tabs with 10,000 active tasks on the offscreen platform:
// filling each list from the task list manager (the start-up fill and every
// click on "有效任务") and then painting it, sorting the alarm list by a
// column, and one row changed by the engine (found by ID at the end of the
// list). The web panels ask a closed port on 127.0.0.1.
#include <benchmark/benchmark.h>

#include <QSqlQuery>
#include <QTemporaryDir>
#include <memory>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/ui/pages/CAlarmDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "bench/support/ClosedServer.h"
#include "bench/support/QtBenchMain.h"
#include "bench/support/TaskRows.h"
#include "shared/controls/CListCtrlCn.h"

namespace {

constexpr int kRows = 10000;

// A manager on 10,000 pending rows (every kind, or alarms only), with the
// home page and the alarm page in a window of the main window's size.
struct Pages {
    explicit Pages(bool alarmsOnly) : clock(QDateTime(QDate(2024, 1, 1), QTime(0, 0))) {
        velmora::bench::pointServerPagesAtClosedPort();
        manager = std::make_unique<CClockManager>(clock);
        if (!manager->Open(dir.path())) {
            qFatal("cannot open the benchmark's Clocks.db");
        }
        velmora::bench::insertTaskRows(
            manager->store().connection(), kRows,
            [](int i) { return QTime(8, 0).addSecs(i * 7).toString(u"HH:mm:ss"); },
            QStringLiteral("2030-01-01"));
        if (alarmsOnly) {
            QSqlQuery(manager->store().connection())
                .exec(QStringLiteral("update Clocks set clock_type = 1"));
        }
        manager->LoadClocks();
        home = std::make_unique<CFirstPageDlg>(*manager);
        alarms = std::make_unique<CAlarmDlg>(*manager, home.get(), nullptr);
        for (QWidget* page :
             {static_cast<QWidget*>(home.get()), static_cast<QWidget*>(alarms.get())}) {
            page->resize(600, 275);
            page->show();
        }
    }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<CClockManager> manager;
    std::unique_ptr<CFirstPageDlg> home;
    std::unique_ptr<CAlarmDlg> alarms;
};

Pages& pages(bool alarmsOnly) {
    static Pages* mixed = nullptr;
    static Pages* alarmRows = nullptr;
    Pages*& slot = alarmsOnly ? alarmRows : mixed;
    if (!slot) {
        slot = new Pages(alarmsOnly);
        velmora::bench::releaseBeforeExit([&slot] {
            delete slot;
            slot = nullptr;
        });
    }
    return *slot;
}

void BM_HomeLoadAll(benchmark::State& state) {
    Pages& p = pages(false);
    for (auto _ : state) {
        p.home->LoadAll();
        p.home->list()->repaint();
    }
    state.counters["rows"] = p.home->list()->GetItemCount();
}
BENCHMARK(BM_HomeLoadAll)->Unit(benchmark::kMillisecond);

void BM_AlarmLoadActive(benchmark::State& state) {
    Pages& p = pages(true);
    for (auto _ : state) {
        p.alarms->LoadActive();
        p.alarms->list()->repaint();
    }
    state.counters["rows"] = p.alarms->list()->GetItemCount();
}
BENCHMARK(BM_AlarmLoadActive)->Unit(benchmark::kMillisecond);

void BM_AlarmSortByName(benchmark::State& state) {
    Pages& p = pages(true);
    p.alarms->LoadActive();
    for (auto _ : state) {
        p.alarms->list()->OnColumnClick(0);
        p.alarms->list()->repaint();
    }
}
BENCHMARK(BM_AlarmSortByName)->Unit(benchmark::kMillisecond);

// What a postponement costs the two lists: both rows found by ID and rewritten.
void BM_UpdateLastRow(benchmark::State& state) {
    Pages& p = pages(true);
    p.home->LoadAll();
    p.alarms->LoadActive();
    const int id = int(p.alarms->list()->GetItemData(kRows - 1)->dwUserData);
    for (auto _ : state) {
        p.home->UpdateRow(id);
        p.alarms->UpdateRow(id);
    }
}
BENCHMARK(BM_UpdateLastRow)->Unit(benchmark::kMicrosecond);

}  // namespace
