// Reminder windows on a real desktop: a private X server with a window
// manager, keys and clicks from xdotool (the X server's own key events, its
// auto-repeat included), the program's main window with its scheduler and a
// hand-set clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSystemTrayIcon>
#include <QTextEdit>
#include <QWindow>
#include <memory>

#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/alerts/DeliberateKeys.h"
#include "alarmdesk/ui/editors/CAlarmAddDlg.h"
#include "alarmdesk/ui/main/AlarmTray.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "support/TestDesktop.h"
#include "support/Wait.h"
#include "support/XDoTool.h"
#include "ui/MainWindowFixture.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

constexpr int kArmingMs = int(DeliberateKeys::kArmingTime.count());

// What the user types into another window while a reminder falls due:
// letters, spaces and line breaks.
const QString kTyped = QStringLiteral("meeting notes line one\nsecond line with words\nend ");

class AlertDesktopTest : public MainWindowFixture {
protected:
    static void SetUpTestSuite() {
        // The alert's web panel goes to a closed local port.
        const QString program = QString::fromLatin1(velmora::platform::kAlarmProgram);
        velmora::platform::IniFile profile(velmora::platform::userProfilePath(program));
        profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"),
                         QStringLiteral("http://127.0.0.1:9"));
        ASSERT_TRUE(profile.save());
    }

    void SetUp() override {
        if (!velmora::test::desktopProblem().isEmpty()) {
            GTEST_SKIP() << velmora::test::desktopProblem().toStdString();
        }
        MainWindowFixture::SetUp();
        clock.set(at("2024-01-01 08:30:00"));
    }

    void TearDown() override {
        if (window) {
            window->OnExit();
        }
        windows.reset();
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CLostTaskDlg*>(widget)) {
                delete widget;
            }
        }
    }

    // The main window (hidden in the tray) with its scheduler, and the
    // windows it opens.
    CalarmdeskDlg& start() {
        CalarmdeskDlg::Options o = options();
        o.startHidden = true;
        CalarmdeskDlg& w = open(o);
        windows = std::make_unique<AlarmWindows>(w);
        EXPECT_TRUE(waitUntil([&] { return w.isStarted(); }));
        spinFor(1200);  // the scheduler has seen the start time
        return w;
    }

    // A window the user types in, active.
    QPlainTextEdit* startTyping() {
        typing = std::make_unique<QPlainTextEdit>();
        typing->setWindowTitle(QStringLiteral("typing"));
        typing->setGeometry(20, 20, 300, 200);
        typing->show();
        EXPECT_TRUE(activate(typing.get()));
        return typing.get();
    }

    // Shows `window` and waits until the window manager has given it the focus.
    static bool activate(QWidget* window) {
        window->show();
        window->activateWindow();
        return waitUntil([&] { return QApplication::activeWindow() == window; });
    }

    // Lets the clock reach `moment` and waits for `count` alert windows.
    bool fallDue(const char* moment, int count) {
        clock.set(at(moment));
        return waitUntil([&] { return windows->alerts().size() == count; });
    }

    int state(int id) {
        QSqlQuery query(window->clockManager().store().connection());
        query.prepare(QStringLiteral("select state from Clocks where ID = ?"));
        query.addBindValue(id);
        return query.exec() && query.next() ? query.value(0).toInt() : -1;
    }

    // xdotool on this display; its key presses go where the focus is.
    velmora::test::XDoTool xdotool{QProcessEnvironment::systemEnvironment()};

    // Runs `xdotool ARGS` without waiting for it.
    void startXdotool(QProcess& process, const QStringList& arguments) {
        process.start(QStringLiteral("xdotool"), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }
    static bool finished(QProcess& process) {
        return waitUntil([&] { return process.state() == QProcess::NotRunning; }, 20000) &&
               process.exitCode() == 0;
    }

    // Clicks the middle of `widget` through the X server.
    // Clicks `widget` as the user would to switch to its window, and waits
    // until that window is the active one. A click that a busy window manager
    // took before the window was mapped is given again.
    bool switchToByClick(QWidget* widget) {
        QWidget* window = widget->window();
        if (!waitUntil(
                [&] { return window->windowHandle() && window->windowHandle()->isExposed(); })) {
            return false;
        }
        const QPoint centre = widget->mapTo(window, widget->rect().center());
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (xdotool.clickAt(QString::number(window->winId()), centre.x(), centre.y(), 1) &&
                waitUntil([&] { return QApplication::activeWindow() == window; }, 3000)) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<AlarmWindows> windows;
    std::unique_ptr<QPlainTextEdit> typing;
};

// Typing goes on in the window the user types in while an alarm falls due:
// the alert comes up on top without taking a single key, and the alarm stays
// due until the user deals with it.
TEST_F(AlertDesktopTest, TypingElsewhereGoesOnWhileAnAlarmFallsDue) {
    const int id = addOnceAlarm("2024-01-01 08:30:03");
    start();
    QPlainTextEdit* editor = startTyping();

    // xdotool types a carriage return as the Return key.
    QProcess typist;
    startXdotool(typist, {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"),
                          QString(kTyped).replace(u'\n', u'\r')});
    spinFor(300);
    ASSERT_TRUE(fallDue("2024-01-01 08:30:03", 1));
    ASSERT_TRUE(finished(typist));
    spinFor(300);

    CShowWarmDlg* alert = windows->alerts().first();
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(QApplication::activeWindow(), typing.get());
    EXPECT_EQ(editor->toPlainText().toStdString(), kTyped.toStdString());
    EXPECT_NE(window->clockManager().FindById(id), nullptr);
    EXPECT_EQ(state(id), 0);
}

// A key held down while an alarm falls due, or while an editor opens (Esc,
// Enter): its repeats neither close nor confirm the editor, and the alert
// ignores them too.
TEST_F(AlertDesktopTest, AHeldKeyNeitherClosesTheEditorNorFinishesTheAlarm) {
    const int id = addOnceAlarm("2024-01-01 08:30:03");
    const int later = addOnceAlarm("2024-01-01 08:30:06");
    CalarmdeskDlg& w = start();
    startTyping();
    CAlarmAddDlg editor(TaskEditorOpener::Mode::Add, -1, w.clockManager(), &w);
    // Filled in, so that Enter would save it.
    auto* title = editor.findChild<QComboBox*>(QStringLiteral("id1081"));
    title->setEditText(QStringLiteral("读书"));
    title->setFocus();
    const size_t tasks = w.clockManager().ActiveTasks().size();

    struct Hold {
        const char* key;
        const char* due;
        int alerts;
        int task;
    };
    for (const Hold& hold : {Hold{"Escape", "2024-01-01 08:30:03", 1, id},
                             Hold{"Return", "2024-01-01 08:30:06", 2, later}}) {
        SCOPED_TRACE(hold.key);
        ASSERT_TRUE(activate(typing.get()));
        ASSERT_TRUE(xdotool.keyDown(QString::fromLatin1(hold.key)));
        spinFor(200);
        ASSERT_TRUE(activate(&editor));
        ASSERT_TRUE(fallDue(hold.due, hold.alerts));
        spinFor(1000);  // the key repeats all the while
        ASSERT_TRUE(xdotool.keyUp(QString::fromLatin1(hold.key)));
        spinFor(300);
        EXPECT_TRUE(editor.isVisible());
        EXPECT_EQ(QApplication::activeWindow(), &editor);
        EXPECT_EQ(w.clockManager().ActiveTasks().size(), tasks);
        EXPECT_TRUE(messages.shown().empty());
        EXPECT_NE(window->clockManager().FindById(hold.task), nullptr);
        EXPECT_EQ(state(hold.task), 0);
    }
}

// Switched to, the alert takes the focus, on a control that closes nothing. Keys do nothing until
// it has been shown and active for the arming time, a held key never acts, and a key pressed and
// released after that does.
TEST_F(AlertDesktopTest, KeysActOnlyOnceTheUserHasSwitchedToTheAlert) {
    const int id = addOnceAlarm("2024-01-01 08:30:03");
    start();
    startTyping();
    ASSERT_TRUE(fallDue("2024-01-01 08:30:03", 1));
    CShowWarmDlg* alert = windows->alerts().first();
    EXPECT_EQ(QApplication::activeWindow(), typing.get());

    // Esc held since before the switch (as the window manager switches, no
    // click), released after the arming time.
    ASSERT_TRUE(xdotool.keyDown(QStringLiteral("Escape")));
    ASSERT_TRUE(activate(alert));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->objectName(), QStringLiteral("id1036"));  // "静音"
    spinFor(kArmingMs + 200);
    ASSERT_TRUE(xdotool.keyUp(QStringLiteral("Escape")));
    spinFor(200);
    ASSERT_EQ(windows->alerts().size(), 1);

    // Before the arming time after a switch away and back, keys do nothing,
    // on "完成" or on the caption's close control.
    ASSERT_TRUE(activate(typing.get()));
    ASSERT_TRUE(switchToByClick(alert->findChild<QTextEdit*>(QStringLiteral("id1022"))));
    QAbstractButton* closeControl = nullptr;
    for (QAbstractButton* button : alert->findChildren<QAbstractButton*>()) {
        if (button->accessibleName() == QStringLiteral("关闭")) {
            closeControl = button;
        }
    }
    ASSERT_NE(closeControl, nullptr);
    for (QWidget* control :
         {static_cast<QWidget*>(alert->findChild<QPushButton*>(QStringLiteral("id1035"))),
          static_cast<QWidget*>(closeControl)}) {
        control->setFocus();
        ASSERT_TRUE(xdotool.key({QStringLiteral("space"), QStringLiteral("Return"),
                                 QStringLiteral("Escape"), QStringLiteral("alt+F4")},
                                10));
        spinFor(100);
    }
    ASSERT_FALSE(alert->keys().isArmed()) << "the keys came too late to tell";
    ASSERT_EQ(windows->alerts().size(), 1);

    // Armed: Space held on "完成" repeats and does nothing.
    spinFor(kArmingMs);
    ASSERT_TRUE(alert->keys().isArmed());
    ASSERT_TRUE(xdotool.keyDown(QStringLiteral("space")));
    spinFor(1000);
    ASSERT_TRUE(xdotool.keyUp(QStringLiteral("space")));
    spinFor(200);
    ASSERT_EQ(windows->alerts().size(), 1);
    EXPECT_NE(window->clockManager().FindById(id), nullptr);

    // Pressed and released: "完成".
    ASSERT_TRUE(xdotool.key({QStringLiteral("space")}));
    EXPECT_TRUE(waitUntil([&] { return windows->alerts().isEmpty(); }));
    EXPECT_EQ(state(id), 1);
}

// The window manager's close (Alt+F4) finishes only once the user has been at
// the alert for the arming time; before that the window stays.
TEST_F(AlertDesktopTest, AltF4FinishesOnlyWhenArmed) {
    const int id = addOnceAlarm("2024-01-01 08:30:03");
    start();
    ASSERT_TRUE(fallDue("2024-01-01 08:30:03", 1));
    CShowWarmDlg* alert = windows->alerts().first();
    ASSERT_TRUE(switchToByClick(alert->findChild<QTextEdit*>(QStringLiteral("id1022"))));
    ASSERT_TRUE(xdotool.key({QStringLiteral("alt+F4")}));
    spinFor(300);
    ASSERT_EQ(windows->alerts().size(), 1);
    EXPECT_EQ(state(id), 0);

    spinFor(kArmingMs);
    ASSERT_TRUE(xdotool.key({QStringLiteral("alt+F4")}));
    EXPECT_TRUE(waitUntil([&] { return windows->alerts().isEmpty(); }));
    EXPECT_EQ(state(id), 1);
}

// After a jump forward three alarms ring late and a program task is listed
// as missed: the alerts stand at different spots of the work area, the
// missed-task window covers none of them, and the tray's tip counts all four.
TEST_F(AlertDesktopTest, RemindersDueTogetherHideNoneOfEachOther) {
    for (const char* moment :
         {"2024-01-01 08:40:00", "2024-01-01 08:50:00", "2024-01-01 09:00:00"}) {
        addOnceAlarm(moment);
    }
    addRow({{QStringLiteral("clock_type"), 2},
            {QStringLiteral("round_type"), 0},
            {QStringLiteral("state"), 0},
            {QStringLiteral("clock_name"), QStringLiteral("备份")},
            {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 09:10:00")}});
    CalarmdeskDlg& w = start();
    EXPECT_EQ(w.tray()->icon()->toolTip(), AlarmTray::toolTip(w.startTime()));

    ASSERT_TRUE(fallDue("2024-01-01 09:30:00", 3));
    ASSERT_TRUE(waitUntil([&] { return windows->missedTasks() != nullptr; }));
    spinFor(500);  // placed and mapped by the window manager

    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect missed = windows->missedTasks()->frameGeometry();
    QList<QPoint> corners;
    for (const CShowWarmDlg* alert : windows->alerts()) {
        const QRect area = alert->frameGeometry();
        SCOPED_TRACE(alert->windowTitle().toStdString());
        EXPECT_TRUE(workArea.contains(area));
        EXPECT_FALSE(area.intersects(missed));
        EXPECT_FALSE(corners.contains(area.topLeft()));
        corners.append(area.topLeft());
    }
    EXPECT_TRUE(workArea.contains(missed));
    EXPECT_EQ(windows->waitingCount(), 4);
    EXPECT_TRUE(
        w.tray()->icon()->toolTip().startsWith(QStringLiteral("Velmora闹钟 - 4 个提醒等待处理")))
        << w.tray()->icon()->toolTip().toStdString();
}

}  // namespace
