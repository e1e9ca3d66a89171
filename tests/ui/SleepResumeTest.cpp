#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QSqlQuery>
#include <QTimer>

#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
#include "platform/LogindMock.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/platform/SleepMonitor.h"
#include "support/ListClicks.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"

using velmora::test::clickListCaption;
using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

QList<CShowWarmDlg*> alerts() {
    QList<CShowWarmDlg*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* alert = qobject_cast<CShowWarmDlg*>(widget); alert && alert->isVisible()) {
            found.append(alert);
        }
    }
    return found;
}

QVariantMap task(int clockType, int roundType, const QString& name, const char* stop) {
    return {{QStringLiteral("clock_type"), clockType},
            {QStringLiteral("round_type"), roundType},
            {QStringLiteral("state"), 0},
            {QStringLiteral("clock_name"), name},
            {QStringLiteral("warm_sec"), -1},
            {QStringLiteral("bringForwardWarm"), 0},
            {QStringLiteral("poffType"), 1},
            {QStringLiteral("appPath"), QStringLiteral("/bin/true")},
            {QStringLiteral("stop_date"), QString::fromLatin1(stop)}};
}

// The program's main window on a hand-set clock with logind mocked on a
// private system bus: the mock announces sleep and resume (PrepareForSleep)
// while the clock is moved across the tasks' due moments; power-offs would
// reach the mock.
class SleepResumeTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        qputenv("SDL_AUDIODRIVER", "dummy");
        ASSERT_TRUE(logind.isReady()) << logind.problem().toStdString();
        clock.set(at("2024-01-01 06:59:50"));
    }
    void TearDown() override {
        if (window) {
            window->OnExit();
        }
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CShowWarmDlg*>(widget) || qobject_cast<CLostTaskDlg*>(widget)) {
                delete widget;
            }
        }
    }

    // Opens the program and lets the scheduler see the time before the sleep.
    void start() {
        window = std::make_unique<CalarmdeskDlg>(options());
        windows = std::make_unique<AlarmWindows>(*window);
        ASSERT_TRUE(window->OnInitDialog());
        ASSERT_TRUE(waitUntil([&] { return window->isStarted(); }));
        ASSERT_TRUE(window->sleepMonitor()->isListening());
        spinFor(1200);
    }

    void sleepUntil(const char* moment) {
        ASSERT_TRUE(prepareForSleep(true));
        clock.set(at(moment));
        ASSERT_TRUE(prepareForSleep(false));
    }
    bool prepareForSleep(bool sleeping) {
        return logind.emitSignal(QStringLiteral("org.freedesktop.login1.Manager"),
                                 QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                                 {sleeping});
    }

    QStringList missedRows() {
        QStringList rows;
        if (CLostTaskDlg* missed = windows->missedTasks()) {
            for (int row = 0; row < missed->list()->GetItemCount(); ++row) {
                rows << missed->list()->GetItemText(row, CLostTaskDlg::kColumnName) + u' ' +
                            missed->list()->GetItemText(row, CLostTaskDlg::kColumnDue);
            }
        }
        return rows;
    }

    int state(int id) {
        QSqlQuery row(window->clockManager().store().connection());
        if (!row.exec(QStringLiteral("SELECT state FROM Clocks WHERE ID = %1").arg(id)) ||
            !row.next()) {
            return -1;  // no row
        }
        return row.value(0).toInt();
    }

    LogindMock logind;
    std::unique_ptr<AlarmWindows> windows;
};

// Asleep from before 07:00 until 09:00: the alarm and the countdown ring at
// once, each saying how late; the program, the power-off and the daily
// program's occurrence are listed in the missed-task window; nothing powers
// off or runs, and nothing is handled twice.
TEST_F(SleepResumeTest, AfterResumeEveryKindIsHandledOnceInItsWay) {
    const int alarm = addRow(task(1, 0, QStringLiteral("起床"), "2024-01-01 07:00:00"));
    const int countdown = addRow(task(5, 0, QStringLiteral("煮蛋"), "2024-01-01 07:30:00"));
    const int program = addRow(task(2, 0, QStringLiteral("备份"), "2024-01-01 07:10:00"));
    const int powerOff = addRow(task(4, 0, QStringLiteral("关机"), "2024-01-01 07:20:00"));
    const int daily = addRow(task(2, 1, QStringLiteral("同步"), "2020-01-01 08:00:00"));
    start();

    sleepUntil("2024-01-01 09:00:00");
    ASSERT_TRUE(waitUntil([] { return alerts().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return missedRows().size() == 3; }));
    spinFor(2500);  // passes after the resume, the jump seen again by each
    ASSERT_EQ(alerts().size(), 2);
    QMap<int, QString> late;
    for (const CShowWarmDlg* alert : alerts()) {
        late[alert->taskId()] = alert->lateText();
    }
    EXPECT_EQ(late, (QMap<int, QString>{{alarm, QStringLiteral("已延迟 2 小时 0 分钟")},
                                        {countdown, QStringLiteral("已延迟 1 小时 30 分钟")}}));
    EXPECT_EQ(missedRows(), (QStringList{QStringLiteral("备份 [一次]2024-01-01 07:10:00"),
                                         QStringLiteral("关机 [一次]2024-01-01 07:20:00"),
                                         QStringLiteral("同步 [每天]2024-01-01 08:00:00")}));
    EXPECT_TRUE(logind.receivedCalls().empty());

    // "设为已读" on the daily program's occurrence drops only the reminder;
    // on the one-time program it deletes the task.
    CLostTaskDlg* missed = windows->missedTasks();
    ASSERT_TRUE(clickListCaption(*missed->list(), 2, CLostTaskDlg::kColumnAction, Qt::AlignHCenter,
                                 CLostTaskDlg::markReadCaption()));
    ASSERT_TRUE(clickListCaption(*missed->list(), 0, CLostTaskDlg::kColumnAction, Qt::AlignHCenter,
                                 CLostTaskDlg::markReadCaption()));
    EXPECT_EQ(missed->list()->GetItemText(2, CLostTaskDlg::kColumnAction),
              CLostTaskDlg::readText());
    EXPECT_NE(window->clockManager().FindById(daily), nullptr);
    EXPECT_EQ(state(daily), 0);
    EXPECT_EQ(state(program), -1);
    EXPECT_EQ(state(powerOff), 0);
    EXPECT_TRUE(window->clockManager().MissedOccurrences().empty());

    // The late alarm's window still finishes it.
    for (CShowWarmDlg* alert : alerts()) {
        if (alert->taskId() == alarm) {
            alert->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
        }
    }
    EXPECT_EQ(state(alarm), 1);
}

// A clock set forward without any sleep: the same handling, found by the
// scheduler's next pass; tasks missed while the missed-task window is open
// join its list.
TEST_F(SleepResumeTest, AClockSetForwardWithoutSleepIsHandledToo) {
    addRow(task(2, 0, QStringLiteral("备份"), "2024-01-01 07:10:00"));
    addRow(task(2, 0, QStringLiteral("清理"), "2024-01-01 10:00:00"));
    const int alarm = addRow(task(1, 0, QStringLiteral("开会"), "2024-01-01 07:05:00"));
    start();

    clock.set(at("2024-01-01 08:00:00"));
    ASSERT_TRUE(waitUntil([] { return alerts().size() == 1; }));
    EXPECT_EQ(alerts().front()->taskId(), alarm);
    EXPECT_EQ(alerts().front()->lateText(), QStringLiteral("已延迟 55 分钟"));
    ASSERT_TRUE(waitUntil([&] { return missedRows().size() == 1; }));
    CLostTaskDlg* missed = windows->missedTasks();

    clock.set(at("2024-01-01 11:00:00"));
    ASSERT_TRUE(waitUntil([&] { return missedRows().size() == 2; }));
    EXPECT_EQ(windows->missedTasks(), missed);
    EXPECT_EQ(missedRows().last(), QStringLiteral("清理 [一次]2024-01-01 10:00:00"));
    EXPECT_EQ(alerts().size(), 1);
}

// Thirteen hours asleep: too late to ring; the alarm is listed as missed
// and stays pending until read.
TEST_F(SleepResumeTest, ThirteenHoursAsleepListsTheAlarmInsteadOfRingingIt) {
    const int alarm = addRow(task(1, 0, QStringLiteral("起床"), "2024-01-01 07:00:00"));
    start();
    sleepUntil("2024-01-01 20:00:01");
    ASSERT_TRUE(waitUntil([&] { return missedRows().size() == 1; }));
    spinFor(1200);
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(missedRows(), QStringList{QStringLiteral("起床 [一次]2024-01-01 07:00:00")});
    EXPECT_EQ(window->clockManager().FindById(alarm), nullptr);
    EXPECT_EQ(state(alarm), 0);
}

// A gap over a thousand due tasks: all handled after the resume, in due
// order, while the main window keeps serving its events.
TEST_F(SleepResumeTest, AThousandTasksInTheGapAreHandledWithoutBlockingTheWindow) {
    constexpr int kPrograms = 1000;
    constexpr int kAlarms = 5;
    {
        ClockStore store;
        ASSERT_TRUE(store.OpenDatabase(dir.path()));
        QSqlDatabase db = store.connection();
        db.transaction();
        for (int i = 0; i < kPrograms; ++i) {
            insertClockRow(
                db,
                task(2, 0, QStringLiteral("程序%1").arg(i),
                     qPrintable(
                         at("2024-01-01 07:00:00").addSecs(i).toString(u"yyyy-MM-dd HH:mm:ss"))));
        }
        for (int i = 0; i < kAlarms; ++i) {
            insertClockRow(db, task(1, 0, QStringLiteral("闹钟%1").arg(i), "2024-01-01 08:00:00"));
        }
        db.commit();
        store.Close();
    }
    start();
    int ticks = 0;
    QTimer heartbeat;
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(20);

    sleepUntil("2024-01-01 09:00:00");
    ASSERT_TRUE(waitUntil([&] { return missedRows().size() == kPrograms; }, 10000));
    ASSERT_TRUE(waitUntil([] { return alerts().size() == kAlarms; }, 10000));
    EXPECT_EQ(missedRows().first(), QStringLiteral("程序0 [一次]2024-01-01 07:00:00"));
    EXPECT_EQ(missedRows().last(), QStringLiteral("程序999 [一次]2024-01-01 07:16:39"));
    EXPECT_GT(ticks, 0);  // the window's own timers ran meanwhile
    alerts().front()->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
    EXPECT_EQ(alerts().size(), kAlarms - 1);
}

}  // namespace
