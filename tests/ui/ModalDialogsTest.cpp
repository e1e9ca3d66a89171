#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cctype>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alarmdesk/engine/ManualClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/ui/alerts/CLostTaskDlg.h"
#include "alarmdesk/ui/alerts/CShowWarmDlg.h"
#include "alarmdesk/ui/main/AlarmWindows.h"
#include "alarmdesk/ui/main/CalarmdeskDlg.h"
#include "alarmdesk/ui/main/CalendarTransfer.h"
#include "alarmdesk/ui/pages/CTaskListPage.h"
#include "alarmdesk/ui/settings/CTimingDlg.h"
#include "engine/EngineFixture.h"  // at()
#include "platform/LogindMock.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/platform/IniFile.h"
#include "shared/platform/ProgramFolders.h"
#include "store/TestRows.h"
#include "support/ListClicks.h"
#include "support/Wait.h"
#include "web/HttpTestServer.h"

using velmora::test::spinFor;
using velmora::test::waitUntil;

namespace {

// The windows Qt has told that a modal window blocks them (QEvent::WindowBlocked
// until QEvent::WindowUnblocked): the windows whose input it drops.
class BlockedWindows final : public QObject {
public:
    BlockedWindows() { qApp->installEventFilter(this); }
    ~BlockedWindows() override { qApp->removeEventFilter(this); }

    bool isBlocked(const QWidget* widget) const {
        return m_blocked.contains(widget->window()->windowHandle());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (auto* window = qobject_cast<QWindow*>(watched)) {
            if (event->type() == QEvent::WindowBlocked) {
                m_blocked.insert(window);
            } else if (event->type() == QEvent::WindowUnblocked) {
                m_blocked.remove(window);
            }
        }
        return false;
    }

private:
    QSet<QWindow*> m_blocked;
};

// A click as the window system delivers one: to the top-level window at the
// button's place, so Qt drops it when a modal window blocks that window.
void clickThroughWindow(QWidget* button) {
    QWidget* top = button->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, {},
                      button->mapTo(top, button->rect().center()));
}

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

QAbstractButton* button(QWidget* parent, const char* id) {
    return parent->findChild<QAbstractButton*>(QString::fromLatin1(id));
}

// Performs `open`, the user's action that opens a modal dialog; once the
// dialog is up, runs `during` from inside the dialog's own event loop and then
// closes the dialog. False when no dialog opened.
bool withModalDialog(const std::function<void()>& open,
                     const std::function<void(QDialog*)>& during) {
    QWidget* const before = QApplication::activeModalWidget();
    bool done = false;
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dialog == nullptr || dialog == before || !dialog->isVisible()) {
            return;
        }
        poll.stop();
        during(dialog);
        dialog->reject();
        done = true;
    });
    poll.start();
    open();
    return waitUntil([&] { return done; }, 10000);
}

// The main window with its alert and missed-task windows on a Clocks.db in a
// temporary folder, a hand-set clock, the desktop's own task actions (logind
// is the mock on a private bus) and REAL message boxes. Public: the table's
// cases drive the fixture.
class ModalDialogsTest : public ::testing::Test {
public:
    static void SetUpTestSuite() {
        qputenv("SDL_AUDIODRIVER", "dummy");
        s_server = new HttpTestServer;
        HttpTestServer::Response newer;
        newer.body = "9.0.0.0|x|更快的提醒|";
        s_server->setResponse("/ad/clock/version.php", newer);
        velmora::platform::IniFile profile(velmora::platform::userProfilePath(
            QString::fromLatin1(velmora::platform::kAlarmProgram)));
        profile.setValue(QStringLiteral("server"), QStringLiteral("site_root"), s_server->url(""));
        ASSERT_TRUE(profile.save());
    }
    static void TearDownTestSuite() {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override { ASSERT_TRUE(logind.isReady()) << logind.problem().toStdString(); }
    void TearDown() override { closeWindows(); }

    // A fresh database with a warned one-time power-off whose warning and a
    // one-time alarm both fall due at 00:00:05, and the main window on it at
    // 00:00:00.
    void openMainWindow(bool autorunPrompt = false,
                        const std::function<void()>& initialise = nullptr) {
        closeWindows();
        dir = std::make_unique<QTemporaryDir>();
        clock.set(at("2024-01-01 00:00:00"));
        {
            ClockStore store;
            ASSERT_TRUE(store.OpenDatabase(dir->path()));
            m_powerOff = insertClockRow(
                store.connection(),
                {{QStringLiteral("clock_type"), TaskCodes::kPowerOff},
                 {QStringLiteral("round_type"), TaskCodes::kOnce},
                 {QStringLiteral("state"), 0},
                 {QStringLiteral("clock_name"), QStringLiteral("下班关机")},
                 {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 00:01:05")},
                 {QStringLiteral("bringForwardWarm"), 1},
                 {QStringLiteral("poffType"), 1}});
            m_alarm = insertClockRow(
                store.connection(),
                {{QStringLiteral("clock_type"), TaskCodes::kAlarm},
                 {QStringLiteral("round_type"), TaskCodes::kOnce},
                 {QStringLiteral("state"), 0},
                 {QStringLiteral("clock_name"), QStringLiteral("起床")},
                 {QStringLiteral("stop_date"), QStringLiteral("2024-01-01 00:00:05")}});
            if (m_withMissed) {
                m_missed = insertClockRow(
                    store.connection(),
                    {{QStringLiteral("clock_type"), TaskCodes::kAlarm},
                     {QStringLiteral("round_type"), TaskCodes::kOnce},
                     {QStringLiteral("state"), 0},
                     {QStringLiteral("clock_name"), QStringLiteral("开会")},
                     {QStringLiteral("stop_date"), QStringLiteral("2023-12-31 08:00:00")}});
            }
            store.Close();
        }
        CalarmdeskDlg::Options o;
        o.clock = &clock;
        o.dataFolder = dir->path();
        o.settingsFile = dir->filePath(QStringLiteral("setting.ini"));
        o.hotKeys = false;
        o.versionCheck = false;
        o.autorunPrompt = autorunPrompt;
        window = std::make_unique<CalarmdeskDlg>(o);
        windows = std::make_unique<AlarmWindows>(*window);
        logind.clearCalls();
        if (initialise) {
            initialise();
        } else {
            ASSERT_TRUE(window->OnInitDialog());
            ASSERT_TRUE(waitUntil([this] { return window->isStarted(); }));
        }
    }

    void closeWindows() {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (qobject_cast<CShowWarmDlg*>(widget) || qobject_cast<CLostTaskDlg*>(widget)) {
                delete widget;
            }
        }
        if (window) {
            window->OnExit();
        }
        windows.reset();
        window.reset();
    }

    int stateOf(int id) const {
        QSqlQuery row(window->clockManager().store().connection());
        if (!row.exec(QStringLiteral("SELECT state FROM Clocks WHERE ID = %1").arg(id)) ||
            !row.next()) {
            return -1;
        }
        return row.value(0).toInt();
    }
    bool rowExists(int id) const { return stateOf(id) != -1; }

    // With `dialog` open: the power-off's warning and the alarm fall due, "取消"
    // and "完成" are pressed in their windows as a user would, and nothing
    // powers off while the alarm's row is done.
    void alertsStayUsable(QDialog* dialog) {
        ASSERT_TRUE(dialog->isVisible());
        spinFor(1200);  // the scheduler has seen 00:00:00
        clock.set(at("2024-01-01 00:00:05"));
        ASSERT_TRUE(waitUntil([] { return openWindows<CShowWarmDlg>().size() == 2; }, 5000));
        for (CShowWarmDlg* alert : openWindows<CShowWarmDlg>()) {
            EXPECT_FALSE(blocked.isBlocked(alert)) << alert->windowTitle().toStdString();
            clickThroughWindow(button(alert, "id1035"));  // "取消" or "完成"
        }
        waitUntil([] { return openWindows<CShowWarmDlg>().isEmpty(); }, 1000);
        // An alert that took no click counts its minute down to the end.
        for (CShowWarmDlg* alert : openWindows<CShowWarmDlg>()) {
            if (alert->taskId() == m_powerOff) {
                for (int tick = 0; tick <= CShowWarmDlg::kCountdownStart + 1; ++tick) {
                    alert->OnTimer(CShowWarmDlg::kPowerOffTimer);
                }
            }
        }
        spinFor(CShowWarmDlg::kPowerOffDelayMs + 500);
        EXPECT_TRUE(logind.receivedCalls().empty()) << "the computer was powered off";
        EXPECT_EQ(stateOf(m_alarm), 1);
        EXPECT_TRUE(dialog->isVisible());
    }

    CTaskListPage* taskPage(int index) const {
        window->tab()->SetCurSel(index);
        return static_cast<CTaskListPage*>(window->page(index));
    }
    // Opens the alarm editor from its page; `during` runs while it is open.
    void withAlarmEditor(const std::function<void(QDialog*)>& during) {
        CTaskListPage* page = taskPage(1);
        EXPECT_TRUE(withModalDialog(
            [&] { QTest::mouseClick(button(page, "id1004"), Qt::LeftButton); }, during));
    }

    inline static HttpTestServer* s_server = nullptr;
    LogindMock logind;
    BlockedWindows blocked;
    ManualClock clock;
    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<CalarmdeskDlg> window;
    std::unique_ptr<AlarmWindows> windows;
    int m_powerOff = 0;
    int m_alarm = 0;
    int m_missed = 0;
    bool m_withMissed = false;
};

// Every dialog the user can have open, opened through the main window: a
// reminder that falls due meanwhile can still be finished, and a warned
// power-off cancelled. One test per dialog, so they can run side by side.
using OpenDialog = std::function<void(ModalDialogsTest&, const std::function<void(QDialog*)>&)>;
struct DialogCase {
    const char* name;
    OpenDialog open;
};

std::vector<DialogCase> dialogCases() {
    using Open = OpenDialog;
    const auto tray = [](int command) -> Open {
        return [command](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
            EXPECT_TRUE(withModalDialog([&] { t.window->action(command)->trigger(); }, during));
        };
    };
    const auto editorOf = [](int pageIndex, const char* add) -> Open {
        return [pageIndex, add](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
            t.window->tab()->SetCurSel(pageIndex);
            QWidget* page = t.window->page(pageIndex);
            EXPECT_TRUE(withModalDialog(
                [&] { QTest::mouseClick(button(page, add), Qt::LeftButton); }, during));
        };
    };
    // A dialog the alarm editor opens (its pickers, its sound file chooser).
    const auto fromAlarmEditor = [](const char* control) -> Open {
        return [control](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
            t.withAlarmEditor([&](QDialog* editor) {
                EXPECT_TRUE(withModalDialog(
                    [&] { QTest::mouseClick(button(editor, control), Qt::LeftButton); }, during));
            });
        };
    };
    return {
        {"alarm editor", editorOf(1, "id1004")},
        {"program editor", editorOf(2, "id1004")},
        {"power-off editor", editorOf(3, "id1004")},
        {"countdown editor", editorOf(4, "id1048")},
        {"note editor", editorOf(6, "id1025")},
        {"weekly picker", fromAlarmEditor("id1009")},
        {"monthly picker", fromAlarmEditor("id1010")},
        {"yearly picker", fromAlarmEditor("id1011")},
        {"interval picker", fromAlarmEditor("id1012")},
        {"sound file chooser", fromAlarmEditor("id1028")},
        {"settings", tray(CalarmdeskDlg::ID_SETTINGS)},
        {"about box", tray(CalarmdeskDlg::ID_ABOUT)},
        {"message board", tray(CalarmdeskDlg::ID_MESSAGE_BOARD)},
        {"calendar import question",
         [](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
             // A file with a program task: asked about before anything is imported.
             const QString path = t.dir->filePath(QStringLiteral("program.ics"));
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(
                 "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Other//EN\r\n"
                 "BEGIN:VEVENT\r\nSUMMARY:backup\r\nDTSTART:20240102T030000\r\n"
                 "X-VELMORA-KIND:PROGRAM\r\nX-VELMORA-RULE:DAILY\r\n"
                 "X-VELMORA-PROGRAM:/tmp/run.sh\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
             file.close();
             t.window->calendarTransfer().setOpenFileChooser(
                 [path] { return std::optional<QString>(path); });
             EXPECT_TRUE(withModalDialog(
                 [&] { t.window->action(CalarmdeskDlg::ID_IMPORT_CALENDAR)->trigger(); }, during));
         }},
        {"update question", tray(CalarmdeskDlg::ID_CHECK_UPDATE)},
        {"message box",
         [](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
             // "保存" on the stopwatch with no laps says there is nothing to save.
             t.window->tab()->SetCurSel(5);
             QWidget* page = t.window->page(5);
             EXPECT_TRUE(withModalDialog(
                 [&] { QTest::mouseClick(button(page, "id1053"), Qt::LeftButton); }, during));
         }},
        {"stopwatch file chooser",
         [](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
             t.window->tab()->SetCurSel(5);
             QWidget* page = t.window->page(5);
             QTest::mouseClick(button(page, "id1047"), Qt::LeftButton);  // 开始
             QTest::mouseClick(button(page, "id1049"), Qt::LeftButton);  // 记录
             EXPECT_TRUE(withModalDialog(
                 [&] { QTest::mouseClick(button(page, "id1053"), Qt::LeftButton); }, during));
         }},
        {"delete question",
         [](ModalDialogsTest& t, const std::function<void(QDialog*)>& during) {
             CTaskListPage* page = t.taskPage(1);
             EXPECT_TRUE(withModalDialog(
                 [&] {
                     ASSERT_TRUE(velmora::test::clickListCaption(
                         *page->list(), 0, 3, Qt::AlignHCenter, QStringLiteral("删除")));
                 },
                 during));
         }},
    };
}

class RemindersStayUsableWhileADialogIsOpen : public ModalDialogsTest,
                                              public ::testing::WithParamInterface<size_t> {};

TEST_P(RemindersStayUsableWhileADialogIsOpen, OpenedFromTheMainWindow) {
    const DialogCase c = dialogCases().at(GetParam());
    SCOPED_TRACE(c.name);
    openMainWindow();
    if (HasFatalFailure()) {
        return;
    }
    c.open(*this, [this](QDialog* dialog) { alertsStayUsable(dialog); });
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, RemindersStayUsableWhileADialogIsOpen,
                         ::testing::Range<size_t>(0, dialogCases().size()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             std::string name = dialogCases().at(info.param).name;
                             std::replace_if(
                                 name.begin(), name.end(),
                                 [](char ch) {
                                     return !std::isalnum(static_cast<unsigned char>(ch));
                                 },
                                 '_');
                             return name;
                         });

// The first-start prompt opens while the window starts.
TEST_F(ModalDialogsTest, RemindersStayUsableWhileTheFirstStartPromptIsOpen) {
    openMainWindow(true, [this] {
        EXPECT_TRUE(withModalDialog([this] { window->OnInitDialog(); },
                                    [this](QDialog* dialog) {
                                        EXPECT_EQ(dialog->objectName(), u"CAutoRunWarmDlg");
                                        alertsStayUsable(dialog);
                                    }));
    });
}

// The missed-task window opens during the first-start prompt and is usable
// at once: "全部已读" marks the missed task read.
TEST_F(ModalDialogsTest, MissedTasksAreUsableWhileTheFirstStartPromptIsOpen) {
    m_withMissed = true;
    openMainWindow(true, [this] {
        EXPECT_TRUE(withModalDialog(
            [this] { window->OnInitDialog(); },
            [this](QDialog* prompt) {
                EXPECT_EQ(prompt->objectName(), u"CAutoRunWarmDlg");
                ASSERT_TRUE(
                    waitUntil([] { return openWindows<CLostTaskDlg>().size() == 1; }, 3000));
                CLostTaskDlg* missed = openWindows<CLostTaskDlg>().first();
                EXPECT_FALSE(blocked.isBlocked(missed));
                clickThroughWindow(button(missed, "id1053"));
                EXPECT_TRUE(waitUntil([] { return openWindows<CLostTaskDlg>().isEmpty(); }, 1000));
                EXPECT_FALSE(rowExists(m_missed));
                EXPECT_TRUE(prompt->isVisible());
            }));
    });
}

// "网络校时" in the settings opens a time-sync window that takes clicks while
// the settings stay open.
TEST_F(ModalDialogsTest, TimeSyncFromTheSettingsIsUsable) {
    openMainWindow();
    EXPECT_TRUE(withModalDialog(
        [this] { window->action(CalarmdeskDlg::ID_SETTINGS)->trigger(); },
        [this](QDialog* settings) {
            clickThroughWindow(button(settings, "id1053"));
            ASSERT_TRUE(waitUntil(
                [this] { return window->timingDialog() && window->timingDialog()->isVisible(); },
                3000));
            CTimingDlg* timeSync = window->timingDialog();
            EXPECT_FALSE(blocked.isBlocked(timeSync));
            auto* autoSync = timeSync->findChild<QCheckBox*>(QStringLiteral("id1069"));
            const bool wasChecked = autoSync->isChecked();
            clickThroughWindow(autoSync);
            EXPECT_NE(autoSync->isChecked(), wasChecked);
            EXPECT_TRUE(settings->isVisible());
        }));
}

// The tray menu stays usable while a box of the main window is open: asking
// for the same box again brings the open one forward instead of a second.
TEST_F(ModalDialogsTest, TheTrayOpensEachBoxOnce) {
    openMainWindow();
    for (const int command :
         {CalarmdeskDlg::ID_SETTINGS, CalarmdeskDlg::ID_ABOUT, CalarmdeskDlg::ID_MESSAGE_BOARD}) {
        SCOPED_TRACE(command);
        EXPECT_TRUE(withModalDialog([&] { window->action(command)->trigger(); },
                                    [&](QDialog* open) {
                                        // A second box would run its own loop: end it.
                                        bool second = false;
                                        QTimer::singleShot(500, [&] {
                                            QWidget* top = QApplication::activeModalWidget();
                                            if (top != open) {
                                                second = true;
                                                qobject_cast<QDialog*>(top)->reject();
                                            }
                                        });
                                        window->action(command)->trigger();
                                        spinFor(700);
                                        EXPECT_FALSE(second);
                                        EXPECT_TRUE(open->isVisible());
                                    }));
    }
}

}  // namespace
