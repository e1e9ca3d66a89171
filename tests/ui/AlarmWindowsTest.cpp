#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>

#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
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
