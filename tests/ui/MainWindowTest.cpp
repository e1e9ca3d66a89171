/*
 * Drives a real main window through its tab layout, status strip, closing, key handling, exit
 * sequence, due and missed tasks, and tray commands. A test stores any task rows it needs first
 * and then opens the window, because rows are written through a separate store that is closed
 * before the window opens the database. Time comes from a hand-set clock, while the window reacts
 * on its own timers, so a test that moves the clock then waits for a label or a signal with a time
 * limit. Link opening and the modal boxes go through replaceable hooks that are cleared again
 * after each tray command test.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

#include "alarmdesk/engine/TickThread.h"
#include "alarmdesk/ui/main/AlarmTray.h"
#include "alarmdesk/ui/main/CAboutDlg.h"
#include "alarmdesk/ui/main/CStatusHdlg.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/OpenLink.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CMsgHdlg.h"
#include "support/NameLookups.h"
#include "support/Wait.h"
#include "ui/MainWindowFixture.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;
using Step = CalarmdeskDlg::ExitStep;

namespace {

// Adds nothing to the fixture but a suite name. The window does not exist until a test calls
// open(), which leaves room to store rows or change options before it.
class MainWindowTest : public MainWindowFixture {};

// Looks a label up by object name. An absent label gives a marker text, so the comparison fails
// with a readable message instead of dereferencing null.
QString labelText(const QWidget& strip, const char* name) {
    const auto* label = strip.findChild<QLabel*>(QString::fromLatin1(name));
    return label ? label->text() : QStringLiteral("<missing>");
}

TEST_F(MainWindowTest, SevenTabsInOrderOverTheStatusStrip) {
    CalarmdeskDlg& w = open();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.captionHeight(), 40);
    // The height is the strip's top plus its own height: 349 + 25 = 374.
    EXPECT_EQ(w.height(), 374);

    const QStringList texts = {QStringLiteral("首页"),     QStringLiteral("闹钟"),
                               QStringLiteral("执行程序"), QStringLiteral("定时关机"),
                               QStringLiteral("倒计时"),   QStringLiteral("计时器"),
                               QStringLiteral("记事本")};
    const QStringList names = {QStringLiteral("m_pageHome"),      QStringLiteral("m_pageAlarm"),
                               QStringLiteral("m_pageApp"),       QStringLiteral("m_pagePowerOff"),
                               QStringLiteral("m_pageCountDown"), QStringLiteral("m_pageTimer"),
                               QStringLiteral("m_pageNote")};
    velmora::controls::R360AroVuri* tab = w.tab();
    ASSERT_EQ(tab->GetItemCount(), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(tab->GetItemText(i), texts[i]);
        EXPECT_EQ(tab->GetPage(i), w.page(i));
        EXPECT_EQ(w.page(i)->objectName(), names[i]);
    }
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(w.page(0)->isVisible());
    // Selecting index 4 must show that page and hide the other six, including page 0, which was
    // visible until now.
    tab->SetCurSel(4);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(w.page(i)->isVisible(), i == 4) << i;
    }
    // The tab control starts at row 39, one row above the end of the 40-pixel caption, so the two
    // overlap by one pixel.
    EXPECT_EQ(tab->geometry().top(), 39);
    // QRect::bottom() is the last row inside the rectangle, so the tab ends at 348 and the strip
    // begins at 349 with no gap.
    EXPECT_EQ(tab->geometry().bottom() + 1, w.statusBar()->geometry().top());
    EXPECT_EQ(w.statusBar()->geometry(), QRect(0, 349, w.width(), 25));
}

TEST_F(MainWindowTest, StatusStripShowsDateLunarDateWeekDayAndTime) {
    CalarmdeskDlg& w = open();
    const CStatusHdlg& strip = *w.statusBar();
    EXPECT_EQ(labelText(strip, "tddate"), QStringLiteral("2024年1月1日"));
    EXPECT_EQ(labelText(strip, "tdlunar"), QStringLiteral("农历十一月二十"));
    EXPECT_EQ(labelText(strip, "tdweek"), QStringLiteral("星期一"));
    EXPECT_EQ(labelText(strip, "tdtime"), QStringLiteral("00:00:00"));
    EXPECT_EQ(labelText(strip, "tdversion"), QStringLiteral("版本:1.0.0.0"));

    // Every second it follows the clock.
    clock.set(at("2024-02-10 08:30:15"));
    // Setting the clock does not repaint the strip by itself, so the time label is waited for. The
    // lunar and weekday labels are then read without a wait, which requires them to be current
    // once the time has changed.
    ASSERT_TRUE(waitUntil([&] { return labelText(strip, "tdtime") == u"08:30:15"; }, 3000));
    EXPECT_EQ(labelText(strip, "tdlunar"), QStringLiteral("农历正月初一"));
    EXPECT_EQ(labelText(strip, "tdweek"), QStringLiteral("星期六"));

    // Outside the lunar tables there is no lunar date, and nothing breaks.
    EXPECT_EQ(CStatusHdlg::lunarText(QDate(1899, 5, 1)), QString());
    EXPECT_EQ(CStatusHdlg::lunarText(QDate(2099, 5, 1)), QString());
    // Qt numbers Sunday as day 7, and its Chinese name takes 日 instead of a numeral, so it is
    // checked apart from the other days.
    EXPECT_EQ(CStatusHdlg::weekText(QDate(2024, 1, 7)), QStringLiteral("星期日"));
}

TEST_F(MainWindowTest, ClosingOnlyHidesAndKeepsTheTasks) {
    addRow({{QStringLiteral("clock_type"), 1}, {QStringLiteral("round_type"), 1}});
    CalarmdeskDlg& w = open();
    QSignalSpy exited(&w, &CalarmdeskDlg::exited);
    // Moves the window off its initial place, so the saved placement checked below can only match
    // if it follows the move.
    w.move(w.pos() + QPoint(30, 20));
    const QRect placement = w.geometry();
    w.close();
    // Whether a tray exists depends on the desktop running the test, so both outcomes of closing
    // are covered.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        EXPECT_FALSE(w.isVisible());
    } else {
        EXPECT_TRUE(w.isMinimized());  // a hidden window could not be reached again
    }
    EXPECT_EQ(w.savedPlacement(), placement);
    EXPECT_EQ(exited.count(), 0);
    EXPECT_FALSE(w.isExited());
    // The stored task must stay loaded and the scheduler must keep running, otherwise reminders
    // would stop as soon as the user closed the window.
    EXPECT_EQ(w.clockManager().ActiveTasks().size(), 1u);
    EXPECT_TRUE(w.scheduler()->isRunning());

    w.ShowMainWindow();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.isMinimized());
}

// A plain QDialog rejects itself on Escape and clicks its default button on Enter. The extra
// default button on the selected page gives Enter something to hit if that handling were still
// active.
TEST_F(MainWindowTest, EscapeAndEnterDoNothingInTheWindowOrItsPages) {
    CalarmdeskDlg& w = open();
    w.tab()->SetCurSel(1);
    auto* button = new QPushButton(QStringLiteral("确定"), w.page(1));
    button->setDefault(true);
    button->show();
    QSignalSpy clicked(button, &QPushButton::clicked);
    // Page 0 is hidden while page 1 is selected, so the keys are also tried on a page that is not
    // showing.
    for (QWidget* target : {static_cast<QWidget*>(&w), w.page(1), w.page(0)}) {
        for (Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}) {
            QTest::keyClick(target, key);
            EXPECT_TRUE(w.isVisible()) << target->objectName().toStdString() << ' ' << key;
        }
    }
    EXPECT_EQ(clicked.count(), 0);
    // accept() would have left 1 here.
    EXPECT_EQ(w.result(), 0);
}

// A page's own buttons with the focus: Enter and Esc click none of them.
TEST_F(MainWindowTest, EnterOnAFocusedPageButtonDoesNothing) {
    // Takes the place of the editor windows. Each call is counted and answered with no value, so a
    // stray click shows up in the count instead of opening a modal editor that would hold up the
    // test.
    class CountingEditors final : public TaskEditorOpener {
    public:
        std::optional<int> EditTask(QWidget*, int, Mode, int) override {
            ++calls;
            return std::nullopt;
        }
        std::optional<int> EditCountDown(QWidget*, std::optional<int>) override {
            // The comma operator counts the call first and then yields the empty optional as the
            // return value.
            return ++calls, std::nullopt;
        }
        std::optional<int> EditNote(QWidget*, std::optional<int>) override {
            return ++calls, std::nullopt;
        }
        int calls = 0;
    } editors;
    CalarmdeskDlg::Options o = options();
    o.editors = &editors;
    CalarmdeskDlg& w = open(o);
    struct Case {
        int page;
        const char* button;  // "添加闹钟", countdown "开始", stopwatch "开始"
    };
    for (const Case& c :
         {Case{1, "id1004"}, Case{4, "id1047"}, Case{5, "id1047"}, Case{6, "id1025"}}) {
        SCOPED_TRACE(c.button);
        w.tab()->SetCurSel(c.page);
        // The search starts from the page and not from the window, because pages 4 and 5 both have
        // a button named id1047.
        auto* button = w.page(c.page)->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_NE(button, nullptr);
        button->setFocus();
        QSignalSpy clicked(button, &QPushButton::clicked);
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
            QTest::keyClick(button, key);
        }
        EXPECT_EQ(clicked.count(), 0);
        EXPECT_TRUE(w.isVisible());
    }
    EXPECT_EQ(editors.calls, 0);
    EXPECT_TRUE(messages.shown().isEmpty());
}

// Each step of the exit finds the state the earlier steps left: the scheduler
// is stopped while the tasks still exist, and only then are they destroyed.
TEST_F(MainWindowTest, ExitStopsTheSchedulerBeforeTheTasksAreDestroyed) {
    addRow({{QStringLiteral("clock_type"), 1}, {QStringLiteral("round_type"), 1}});
    CalarmdeskDlg& w = open();
    // Part of the start-up runs after OnInitDialog() has returned, so the test waits for it to
    // finish before it relies on the running chime.
    ASSERT_TRUE(waitUntil([&] { return w.isStarted(); }));
    ASSERT_TRUE(w.isChimeRunning());

    QList<Step> steps;
    // Sender and receiver live in the same thread, so the handler runs directly inside each emit
    // and sees the window as it is between two exit steps. A queued call would see only the final
    // state.
    QObject::connect(&w, &CalarmdeskDlg::exitStep, &w, [&](Step step) {
        steps.append(step);
        switch (step) {
            case Step::ChimeStopped:
                EXPECT_FALSE(w.isChimeRunning());
                EXPECT_TRUE(w.scheduler()->isRunning());
                break;
            case Step::SchedulerStopped:
                EXPECT_FALSE(w.scheduler()->isRunning());
                EXPECT_EQ(w.clockManager().ActiveTasks().size(), 1u);
                break;
            case Step::TasksCleared:
                EXPECT_TRUE(w.clockManager().ActiveTasks().empty());
                // The tray icon must outlast the tasks; it goes in the next step.
                EXPECT_TRUE(w.tray()->icon()->isVisible());
                break;
            case Step::TrayRemoved:
                EXPECT_FALSE(w.tray()->icon()->isVisible());
                break;
            // The last two steps are checked only for their place in the order, through the list
            // compared below.
            default:
                break;
        }
    });
    QSignalSpy exited(&w, &CalarmdeskDlg::exited);
    w.action(CalarmdeskDlg::ID_EXIT)->trigger();
    EXPECT_EQ(steps,
              (QList<Step>{Step::ChimeStopped, Step::SchedulerStopped, Step::TasksCleared,
                           Step::TrayRemoved, Step::MainWindowReleased, Step::HotKeysReleased}));
    EXPECT_EQ(exited.count(), 1);
    EXPECT_FALSE(w.isVisible());

    // Once only, and nothing shows the window again.
    w.OnExit();
    // A second OnExit() must neither emit exited again nor repeat a step, so the list stays at six
    // entries.
    EXPECT_EQ(exited.count(), 1);
    EXPECT_EQ(steps.size(), 6);
    w.ShowMainWindow();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(MainWindowTest, ADueTaskAsksForItsAlertWindow) {
    const int due = addOnceAlarm("2024-01-01 00:00:05");
    // Due 25 seconds after the moment the clock is set to, so this alarm must stay silent.
    addOnceAlarm("2024-01-01 00:00:30");
    CalarmdeskDlg& w = open();
    QSignalSpy alerts(&w, &CalarmdeskDlg::alertRequested);
    ASSERT_TRUE(w.scheduler()->isRunning());
    spinFor(1200);  // the scheduler has seen 00:00:00
    clock.set(at("2024-01-01 00:00:05"));
    ASSERT_TRUE(waitUntil([&] { return alerts.count() >= 1; }, 5000));
    // The clock stays at 00:00:05 during this extra wait, so a scheduler that handled the same
    // second twice would raise a second alert and fail the exact count below.
    spinFor(1200);
    ASSERT_EQ(alerts.count(), 1);
    // The signal's first argument is the database ID of the task, which tells the due alarm from
    // the later one.
    EXPECT_EQ(alerts.at(0).at(0).toInt(), due);
}

// One start-up scenario. The expected number serves both as the count of signals and as the count
// of lost tasks, which works because there is at most one missed task.
struct MissedCase {
    const char* name;
    const char* stopDate;
    int missedSignals;
};
// GoogleTest finds this overload by argument-dependent lookup and prints the case name instead of
// the raw bytes of the struct.
void PrintTo(const MissedCase& c, std::ostream* os) {
    *os << c.name;
}

class MissedTasksTest : public MainWindowFixture,
                        public ::testing::WithParamInterface<MissedCase> {};

TEST_P(MissedTasksTest, StartUpAsksForTheMissedTaskWindowOnlyWhenSomeWereMissed) {
    addOnceAlarm(GetParam().stopDate);
    // Builds the window by hand instead of calling open(), since the spies must be connected
    // before OnInitDialog() runs.
    window = std::make_unique<CalarmdeskDlg>(options());
    QSignalSpy missed(window.get(), &CalarmdeskDlg::missedTasksPending);
    QSignalSpy started(window.get(), &CalarmdeskDlg::started);
    ASSERT_TRUE(window->OnInitDialog());
    EXPECT_EQ(missed.count(), 0);  // not before the deferred start-up
    // Waiting for the started signal makes the zero case meaningful: the missed-task check has to
    // be over by then, so a count of 0 is final and not merely early.
    ASSERT_TRUE(waitUntil([&] { return started.count() == 1; }, 2000));
    EXPECT_EQ(missed.count(), GetParam().missedSignals);
    EXPECT_EQ(int(window->clockManager().LostTasks().size()), GetParam().missedSignals);
}

// With the clock at 2024-01-01 00:00:00, the first alarm is 16 hours past and the second 32 hours
// ahead. The case names become part of the test names, so they must be unique and contain only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(MainWindow, MissedTasksTest,
                         ::testing::Values(MissedCase{"Missed", "2023-12-31 08:00:00", 1},
                                           MissedCase{"NoneMissed", "2024-01-02 08:00:00", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, StartedHiddenTheFirstShowHasTheCentredPlacementAndATaskbarEntry) {
    CalarmdeskDlg::Options o = options();
    o.startHidden = true;
    CalarmdeskDlg& w = open(o);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.windowType(), Qt::Tool);  // no taskbar entry
    // The placement is already worked out while the window is hidden, and the first show must use
    // exactly this rectangle.
    const QRect centred = w.savedPlacement();
    EXPECT_EQ(centred.center(), w.screen()->availableGeometry().center());

    // A tray icon's context request does not show the window; a click does.
    emit w.tray()->icon()->activated(QSystemTrayIcon::Context);
    EXPECT_FALSE(w.isVisible());
    emit w.tray()->icon()->activated(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.windowType(), Qt::Window);
    EXPECT_EQ(w.geometry(), centred);
}

TEST_F(MainWindowTest, TrayMenuHoldsEveryCommandInOrder) {
    CalarmdeskDlg& w = open();
    EXPECT_EQ(w.tray()->icon()->toolTip(), QStringLiteral("程序启动时间:2024-01-01 00:00:00"));

    // Flattens the menu to strings, with a dash for a separator and a suffix for a disabled item,
    // so one comparison covers text, order and enabled state. The expected list has 12 commands
    // and 2 separators.
    QStringList items;
    for (const QAction* item : w.tray()->menu()->actions()) {
        items << (item->isSeparator()
                      ? QStringLiteral("-")
                      : item->text() + (item->isEnabled() ? QString() : QStringLiteral(" (off)")));
    }
    EXPECT_EQ(items, (QStringList{QStringLiteral("打开Velmora闹钟"), QStringLiteral("系统设置"),
                                  QStringLiteral("-"), QStringLiteral("网络校时"),
                                  QStringLiteral("万年历"), QStringLiteral("导入日历…"),
                                  QStringLiteral("导出日历…"), QStringLiteral("搜索(ALT+Q)"),
                                  QStringLiteral("网址导航(ALT+Z)"), QStringLiteral("-"),
                                  QStringLiteral("检测更新"), QStringLiteral("咨询留言"),
                                  QStringLiteral("关于我们"), QStringLiteral("退出(Exit)")}));
    EXPECT_EQ(w.action(CalarmdeskDlg::ID_SHOW_MAIN)->objectName(), QStringLiteral("id2127"));
}

class TrayCommandsTest : public MainWindowFixture {
protected:
    // The hooks are process-wide and their lambdas capture the fixture or locals of a test. Left
    // installed, they would be called with dangling references by a later test.
    void TearDown() override {
        velmora::platform::setLinkOpener({});
        CAboutDlg::setRunner({});
        velmora::web::CMsgHdlg::setRunner({});
    }
    void openLinksHere() {
        // Records the address and reports success, so no browser is started.
        velmora::platform::setLinkOpener([this](const QUrl& url) {
            opened << url.toString();
            return true;
        });
    }
    // Writes to the user profile file of the program, not to the temporary data folder, so a value
    // set here outlasts the test unless it is overwritten.
    static void setServerKey(const QString& key, const QString& value) {
        velmora::platform::IniFile profile(velmora::platform::userProfilePath(
            QString::fromLatin1(velmora::platform::kAlarmProgram)));
        profile.setValue(QStringLiteral("server"), key, value);
        ASSERT_TRUE(bool(profile.save()));
    }

    QStringList opened;
};

TEST_F(TrayCommandsTest, WebNavigationOpensTheConfiguredAddress) {
    CalarmdeskDlg& w = open();
    openLinksHere();
    w.action(CalarmdeskDlg::ID_WEB_NAV)->trigger();
    // Changed while the window is open: the second trigger must use the new address, so it has to
    // be read at each command and not once at start-up.
    setServerKey(QStringLiteral("webnav"), QStringLiteral("https://nav.example.org/start"));
    w.action(CalarmdeskDlg::ID_WEB_NAV)->trigger();
    // Keeps the example address from leaking into later tests that read the same profile.
    setServerKey(QStringLiteral("webnav"), QString());
    const QString root = QString::fromUtf16(velmora::test::kLocalSiteRoot);
    EXPECT_EQ(opened, (QStringList{root + QStringLiteral("/daohang/"),
                                   QStringLiteral("https://nav.example.org/start")}));
}

TEST_F(TrayCommandsTest, CalendarAboutAndMessageBoardCommands) {
    CalarmdeskDlg& w = open();
    QSignalSpy calendar(&w, &CalarmdeskDlg::perpetualCalendarRequested);
    w.action(CalarmdeskDlg::ID_CALENDAR)->trigger();
    EXPECT_EQ(calendar.count(), 1);

    // The about box, from the tray and from the system menu: "确定" opens the
    // maker's site, the other button the chat group.
    openLinksHere();
    int aboutBoxes = 0;
    // The runner receives the box in place of the normal modal run, so the test can press its
    // buttons without a nested event loop. The chat group button goes first because the other one
    // closes the box.
    CAboutDlg::setRunner([&](CAboutDlg& about) {
        ++aboutBoxes;
        EXPECT_EQ(about.windowTitle(), QStringLiteral("关于 alarmdesk"));
        about.chatGroupButton()->click();
        about.okButton()->click();
        EXPECT_FALSE(about.isVisible());
        return about.result();
    });
    w.action(CalarmdeskDlg::ID_ABOUT)->trigger();
    w.action(CalarmdeskDlg::ID_SYS_ABOUT)->trigger();
    EXPECT_EQ(aboutBoxes, 2);
    EXPECT_TRUE(w.systemMenu()->actions().contains(w.action(CalarmdeskDlg::ID_SYS_ABOUT)));
    const QString root = QString::fromUtf16(velmora::test::kLocalSiteRoot);
    // Both boxes open the same two links, so only the pair from the first box is compared.
    EXPECT_EQ(opened.mid(0, 2),
              (QStringList{root + QStringLiteral("/ad/clock/qun.php"), root + u'/'}));

    int boards = 0;
    velmora::web::CMsgHdlg::setRunner([&](velmora::web::CMsgHdlg&) { return ++boards; });
    w.action(CalarmdeskDlg::ID_MESSAGE_BOARD)->trigger();
    EXPECT_EQ(boards, 1);
}

TEST_F(TrayCommandsTest, SearchOpensOnePopupAndReusesIt) {
    CalarmdeskDlg& w = open();
    w.action(CalarmdeskDlg::ID_SEARCH)->trigger();
    // QPointer turns null when the popup is deleted, which lets the test tell a hidden popup that
    // is reused from a closed one that is gone.
    QPointer<velmora::web::CSerchHDlg> popup = w.searchDialog();
    ASSERT_TRUE(popup);
    EXPECT_TRUE(popup->isVisible());
    popup->hide();
    w.action(CalarmdeskDlg::ID_SEARCH)->trigger();
    EXPECT_EQ(w.searchDialog(), popup.data());
    EXPECT_TRUE(popup->isVisible());
    popup->close();  // it ends itself; the next search makes a new one
    ASSERT_TRUE(waitUntil([&] { return popup.isNull(); }, 3000));
    w.action(CalarmdeskDlg::ID_SEARCH)->trigger();
    EXPECT_TRUE(w.searchDialog() && w.searchDialog()->isVisible());
}

// The fixture turns the start-up version check off, so the failure message can only come from the
// command triggered here.
TEST_F(TrayCommandsTest, AnExplicitUpdateCheckReportsAFailure) {
    CalarmdeskDlg& w = open();
    w.action(CalarmdeskDlg::ID_CHECK_UPDATE)->trigger();
    ASSERT_TRUE(waitUntil([&] { return !messages.shown().isEmpty(); }, 10000));
    EXPECT_EQ(messages.shown().first().text, QStringLiteral("版本检测失败,请稍候重试!"));
}

TEST_F(MainWindowTest, CaptionHasCloseMinimiseAndMenuButtonsSideBySide) {
    CalarmdeskDlg& w = open();
    const QRect close = w.closeButtonRect();
    EXPECT_EQ(close.width(), 25);
    EXPECT_EQ(w.minButtonRect(), close.translated(-25, 0));
    EXPECT_EQ(w.menuButtonRect(), close.translated(-50, 0));
    // QRect::right() is the last column inside, so this leaves a 4-pixel margin. For a window W
    // wide, the close button covers columns W-29 to W-5 and the minimise button W-54 to W-30.
    EXPECT_EQ(close.right(), w.width() - 4 - 1);

    QTest::mouseClick(&w, Qt::LeftButton, {}, w.menuButtonRect().center());
    EXPECT_TRUE(w.tray()->menu()->isVisible());
    // An open popup menu grabs the mouse, so it is hidden before the next click is sent to the
    // window.
    w.tray()->menu()->hide();

    QTest::mouseClick(&w, Qt::LeftButton, {}, w.minButtonRect().center());
    EXPECT_TRUE(waitUntil([&] { return w.isMinimized(); }, 2000));
    EXPECT_FALSE(w.isExited());
}

}  // namespace
