#include <gtest/gtest.h>

#include <QApplication>

#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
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
