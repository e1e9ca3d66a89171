#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <mutex>

#include <sys/stat.h>

#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/AlarmTray.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
#include "alarmdesk/ui/main/CStatusHdlg.h"
#include "alarmdesk/ui/main/CWnlHDlg.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

template <typename Window>
QList<Window*> openWindows() {
    QList<Window*> found;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && window->isVisible()) {
            found.append(window);
        }
    }
    return found;
}

class AlarmWindowsTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        qputenv("SDL_AUDIODRIVER", "dummy");
    }
    void TearDown() override {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CShowWarmDlg*>(widget) || qobject_cast<CLostTaskDlg*>(widget)) {
                delete widget;
            }
        }
    }
};

// The scheduler's due task opens its alert window, one per firing, and the
// missed tasks found at start-up open the missed-task window.
TEST_F(AlarmWindowsTest, DueAndMissedTasksOpenTheirWindows) {
    addOnceAlarm("2023-12-31 08:00:00");  // missed while not running
    const int due = addOnceAlarm("2024-01-01 00:00:02");
    window = std::make_unique<CalarmdeskDlg>(options());
    AlarmWindows windows(*window);
    ASSERT_TRUE(window->OnInitDialog());

    ASSERT_TRUE(waitUntil([] { return openWindows<CLostTaskDlg>().size() == 1; }, 3000));
    EXPECT_TRUE(openWindows<CShowWarmDlg>().isEmpty());

    spinFor(1200);  // the scheduler has seen 00:00:00
    clock.set(at("2024-01-01 00:00:02"));
    ASSERT_TRUE(waitUntil([] { return openWindows<CShowWarmDlg>().size() == 1; }, 5000));
    EXPECT_EQ(openWindows<CShowWarmDlg>().first()->windowTitle(), QStringLiteral("[闹钟]提示窗口"));
    EXPECT_NE(window->clockManager().FindById(due), nullptr);  // until the user finishes it
    window->OnExit();
}

// Program tasks run on the scheduler's thread; this one notes what it ran.
class RecordedPrograms final : public TaskActions {
public:
    void OpenProgram(const QString& path) override {
        const std::lock_guard lock(m_mutex);
        m_paths.append(path);
    }
    void PowerOff(int) override {}
    QStringList paths() {
        const std::lock_guard lock(m_mutex);
        return m_paths;
    }

private:
    std::mutex m_mutex;
    QStringList m_paths;
};

// An alarm whose sound is a pipe (which never opens for reading) or
// /dev/zero (which never ends) and a program task due in the same second:
// the scheduler waits while the alert window opens, so the window must not
// wait on the file. The program runs on time, the alert rings the built-in
// sound and says so.
TEST_F(AlarmWindowsTest, ABrokenSoundHoldsNeitherTheWindowNorTheProgramOfTheSameSecond) {
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString pipe = files.filePath(QStringLiteral("pipe.wav"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    const char* due = "2024-01-01 00:00:02";
    for (const QString& sound : {pipe, QStringLiteral("/dev/zero")}) {
        // Listed first, so it is handed to the window before the program runs.
        addRow({{QStringLiteral("clock_type"), 1},
                {QStringLiteral("round_type"), 0},
                {QStringLiteral("state"), 0},
                {QStringLiteral("clock_name"), QStringLiteral("响")},
                {QStringLiteral("warm_sec"), 0},
                {QStringLiteral("warm_voice"), sound},
                {QStringLiteral("stop_date"), QString::fromLatin1(due)}});
    }
    addRow({{QStringLiteral("clock_type"), 2},
            {QStringLiteral("round_type"), 0},
            {QStringLiteral("state"), 0},
            {QStringLiteral("clock_name"), QStringLiteral("备份")},
            {QStringLiteral("appPath"), QStringLiteral("/usr/bin/backup")},
            {QStringLiteral("stop_date"), QString::fromLatin1(due)}});
    RecordedPrograms programs;
    CalarmdeskDlg::Options o = options();
    o.actions = &programs;
    window = std::make_unique<CalarmdeskDlg>(o);
    AlarmWindows windows(*window);
    ASSERT_TRUE(window->OnInitDialog());

    spinFor(1200);  // the scheduler has seen 00:00:00
    clock.set(at(due));
    EXPECT_TRUE(waitUntil([&] { return !programs.paths().isEmpty(); }, 5000));
    EXPECT_EQ(programs.paths(), QStringList{QStringLiteral("/usr/bin/backup")});
    ASSERT_TRUE(waitUntil([] { return openWindows<CShowWarmDlg>().size() == 2; }, 5000));
    for (CShowWarmDlg* alert : openWindows<CShowWarmDlg>()) {
        EXPECT_TRUE(waitUntil([&] { return alert->isRinging(); }));
        EXPECT_EQ(alert->soundNote(), QStringLiteral("提示音文件无法播放，已改用默认提示音"));
    }
    window->OnExit();
}

// The clock set back and forward by hours while a reminder rings: the window
// keeps ringing on its own timer, the status strip follows the clock, a daily
// alarm falls due again after the clock went back, and an alarm skipped by the
// jump forward rings late, saying how late.
TEST_F(AlarmWindowsTest, ClockSetBackAndForwardByHoursWithAWindowOpen) {
    clock.set(at("2024-01-01 08:00:00"));
    addRow({{QStringLiteral("clock_type"), 1},
            {QStringLiteral("round_type"), 1},
            {QStringLiteral("state"), 0},
            {QStringLiteral("clock_name"), QStringLiteral("晨读")},
            {QStringLiteral("warm_sec"), 30},
            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 08:00:02")}});
    addOnceAlarm("2024-01-01 10:00:00");
    window = std::make_unique<CalarmdeskDlg>(options());
    AlarmWindows windows(*window);
    ASSERT_TRUE(window->OnInitDialog());
    const auto stripTime = [&] {
        const auto* label = window->statusBar()->findChild<QLabel*>(QStringLiteral("tdtime"));
        return label ? label->text() : QString();
    };

    spinFor(1200);
    clock.set(at("2024-01-01 08:00:02"));
    ASSERT_TRUE(waitUntil([] { return openWindows<CShowWarmDlg>().size() == 1; }, 5000));
    CShowWarmDlg* ringing = openWindows<CShowWarmDlg>().first();

    clock.set(at("2024-01-01 05:00:00"));
    ASSERT_TRUE(waitUntil([&] { return stripTime().startsWith(u"05:00:0"); }, 3000));
    EXPECT_TRUE(ringing->isRinging());
    EXPECT_TRUE(ringing->timer(CShowWarmDlg::kRingTimer).isActive());
    clock.set(at("2024-01-01 08:00:01"));
    spinFor(1200);
    clock.set(at("2024-01-01 08:00:02"));
    // That occurrence has rung: the second pass over it opens nothing.
    spinFor(1500);
    EXPECT_EQ(openWindows<CShowWarmDlg>().size(), 1);

    clock.set(at("2024-01-01 13:00:00"));
    ASSERT_TRUE(waitUntil([&] { return stripTime().startsWith(u"13:00:0"); }, 3000));
    // The one-time alarm of 10:00 that the jump skipped rings late, once.
    ASSERT_TRUE(waitUntil([] { return openWindows<CShowWarmDlg>().size() == 2; }, 5000));
    spinFor(1200);
    EXPECT_EQ(openWindows<CShowWarmDlg>().size(), 2);
    QStringList late;
    for (const CShowWarmDlg* alert : openWindows<CShowWarmDlg>()) {
        late << alert->lateText();
    }
    late.sort();
    EXPECT_EQ(late, (QStringList{QString(), QStringLiteral("已延迟 3 小时 0 分钟")}));
    window->OnExit();
}

// Leaving the program with alerts open finishes none of their tasks, also
// when the session closes every window first: they are still pending, and a
// one-time one is listed as missed at the next start.
TEST_F(AlarmWindowsTest, ExitWithAlertsOpenLeavesTheirTasksDue) {
    const int id = addOnceAlarm("2024-01-01 00:00:02");
    window = std::make_unique<CalarmdeskDlg>(options());
    {
        AlarmWindows windows(*window);
        ASSERT_TRUE(window->OnInitDialog());
        spinFor(1200);
        clock.set(at("2024-01-01 00:00:02"));
        ASSERT_TRUE(waitUntil([&] { return windows.alerts().size() == 1; }, 5000));
        QApplication::closeAllWindows();
        window->OnExit();
        spinFor(100);
    }
    window.reset();
    EXPECT_TRUE(openWindows<CShowWarmDlg>().isEmpty());

    clock.set(at("2024-01-01 00:01:00"));
    CClockManager restarted(clock);
    ASSERT_TRUE(restarted.Open(dir.path()));
    ASSERT_EQ(restarted.LostTasks().size(), 1u);
    EXPECT_EQ(restarted.LostTasks().front()->id(), id);
    EXPECT_EQ(restarted.LostTasks().front()->state(), 0);
}

// The tray's tip counts the reminders waiting: alert windows and unread
// missed tasks. With none it is the start time alone again.
TEST_F(AlarmWindowsTest, TheTrayTipCountsTheRemindersWaiting) {
    addOnceAlarm("2023-12-31 08:00:00");  // missed while not running
    addOnceAlarm("2024-01-01 00:00:02");
    addOnceAlarm("2024-01-01 00:00:02");
    window = std::make_unique<CalarmdeskDlg>(options());
    AlarmWindows windows(*window);
    ASSERT_TRUE(window->OnInitDialog());
    const auto tip = [&] { return window->tray()->icon()->toolTip(); };
    const QString idle = AlarmTray::toolTip(window->startTime());
    const auto waiting = [&](int count) { return AlarmTray::waitingText(count) + u'\n' + idle; };
    EXPECT_EQ(AlarmTray::waitingText(3), QStringLiteral("Velmora闹钟 - 3 个提醒等待处理"));

    ASSERT_TRUE(waitUntil([&] { return windows.missedTasks() != nullptr; }, 3000));
    EXPECT_EQ(tip(), waiting(1));
    spinFor(1200);
    clock.set(at("2024-01-01 00:00:02"));
    ASSERT_TRUE(waitUntil([&] { return tip() == waiting(3); }, 5000)) << tip().toStdString();

    ASSERT_TRUE(windows.missedTasks()->MarkRead(0));
    EXPECT_EQ(tip(), waiting(2));
    for (CShowWarmDlg* alert : windows.alerts()) {
        alert->findChild<QPushButton*>(QStringLiteral("id1035"))->click();
    }
    EXPECT_TRUE(waitUntil([&] { return tip() == idle; }, 3000)) << tip().toStdString();
    window->OnExit();
}

// "万年历" shows one calendar, raised again on the next request.
TEST_F(AlarmWindowsTest, TheCalendarIsOpenedOnce) {
    CalarmdeskDlg& w = open();
    AlarmWindows windows(w);
    emit w.perpetualCalendarRequested();
    ASSERT_NE(windows.calendar(), nullptr);
    CWnlHDlg* first = windows.calendar();
    EXPECT_TRUE(first->isVisible());
    emit w.perpetualCalendarRequested();
    EXPECT_EQ(windows.calendar(), first);
    EXPECT_EQ(openWindows<CWnlHDlg>().size(), 1);
    w.OnExit();
}

}  // namespace
