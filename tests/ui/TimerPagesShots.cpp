/*
 * Fills a main window with sample countdowns, laps and notes under a manual clock and saves a
 * picture of three of its tabs. The window must be initialised before its store and pages are
 * used, and the notes go in before startup finishes. Events are pumped between steps so that
 * pending refreshes and repaints happen before each grab.
 */
#include "TimerPagesShots.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/store/WallTime.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CNoteDlg.h"
#include "alarmdesk/ui/pages/CTimerDlg.h"
#include "shared/controls/R360AroVuri.h"

namespace {

// Keeps the event loop turning for at least `ms` of real time; a plain sleep would hold back
// timers and repaints. The manual clock does not move here.
void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
}

bool saveTab(CalarmdeskDlg& window, int index, const QString& path) {
    window.tab()->SetCurSel(index);
    spin(300);
    return window.grab().save(path);
}

void addNotes(ClockStore& store) {
    const std::pair<const char*, const char*> notes[] = {
        {"周五前把季度报告交给王经理", "2024-02-05 09:12:40"},
        {"买菜：西红柿、鸡蛋、葱", "2024-02-08 18:03:11"},
        {"wifi: velmora-home", "2024-02-09 21:40:00"},
        {"给妈妈打电话", "2024-02-10 07:55:02"},
    };
    for (const auto& [content, edited] : notes) {
        QSqlQuery q(store.connection());
        q.prepare(QStringLiteral("insert into tb_note (content, lastEditDate) values (?, ?)"));
        q.addBindValue(QString::fromUtf8(content));
        q.addBindValue(QString::fromLatin1(edited));
        q.exec();
    }
}

}  // namespace

bool saveTimerPageShots(const QDir& out) {
    QTemporaryDir data;
    ManualClock clock(QDateTime(QDate(2024, 2, 10), QTime(8, 30, 15)));
    CalarmdeskDlg::Options options;
    options.clock = &clock;
    options.dataFolder = data.path();
    options.hotKeys = false;
    options.versionCheck = false;
    CalarmdeskDlg window(options);
    if (!window.OnInitDialog()) {
        return false;
    }
    addNotes(window.clockManager().store());
    window.FinishStartup();

    // The cast is unchecked, so index 4 must stay the countdown page; the same index selects its
    // tab below.
    auto* countDown = static_cast<CCountDownDlg*>(window.page(4));
    const WallTime now = clock.wallNow();
    countDown->CreateCountdown(QStringLiteral("泡面"), now.addSecs(180));
    countDown->CreateCountdown(QStringLiteral("英语考试"), now.addSecs(3 * 86400 + 5400));
    // Due at 08:30:16, so the one-second advance below brings it exactly to its end, while the
    // three-minute countdown still has 179 seconds left.
    countDown->CreateCountdown(QStringLiteral("煮鸡蛋"), now.addSecs(1));
    countDown->CreateCountdown(QStringLiteral("发工资"), now.addSecs(20 * 86400));
    clock.advance(1);
    spin(1500);  // the scheduler's refresh
    bool ok = saveTab(window, 4, out.filePath(QStringLiteral("alarmdesk-tab-countdown.png")));

    auto* stopwatch = static_cast<CTimerDlg*>(window.page(5));
    // Calling the timer handler directly avoids waiting in real time. The counts add up, so the
    // laps fall after 1234, 4107 and 8517 ticks.
    for (const int ticks : {1234, 2873, 4410}) {
        for (int i = 0; i < ticks; ++i) {
            stopwatch->OnTimer(CTimerDlg::kTimerId);
        }
        spin(50);
        stopwatch->OnLap();
    }
    // saveTab stands left of `&&`, so this picture is still attempted when an earlier one failed.
    ok = saveTab(window, 5, out.filePath(QStringLiteral("alarmdesk-tab-stopwatch.png"))) && ok;
    ok = saveTab(window, 6, out.filePath(QStringLiteral("alarmdesk-tab-notes.png"))) && ok;
    window.OnExit();
    return ok;
}
