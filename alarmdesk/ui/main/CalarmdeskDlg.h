#pragma once

#include <QDateTime>
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <array>
#include <memory>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/DesktopTaskActions.h"
#include "alarmdesk/ui/editors/TaskEditorOpener.h"
#include "alarmdesk/ui/settings/HourlyChimeRule.h"
#include "shared/controls/ClxDialog.h"
#include "shared/platform/CSoundPlayer.h"
#include "shared/web/CSerchHDlg.h"

class AlarmTray;
class CalendarTransfer;
class CShowZDDlg;
class CStatusHdlg;
class CTimingDlg;
class Clock;
class QAction;
class QMenu;
class StoreChangeWatcher;
class TickThread;
class WakeScheduler;
namespace velmora::controls {
class R360AroVuri;
}
namespace velmora::platform {
class GlobalShortcuts;
class SleepMonitor;
}  // namespace velmora::platform
namespace velmora::timesync {
class ClockSetter;
}

// The alarm program's main window: the caption band with its close, minimise
// and menu buttons, the seven tab pages, the status strip, the tray icon and
// its commands, the two global hot keys, and the task list manager with its
// scheduler. Closing only hides the window (minimises it when the desktop has
// no tray); the program ends through "退出(Exit)" (OnExit).
//
// Windows built elsewhere are reached through signals: the owner connects
// alertRequested, missedTasksPending and perpetualCalendarRequested to them.
class CalarmdeskDlg final : public velmora::controls::ClxDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CalarmdeskDlg)

public:
    // Command numbers of the tray menu; each is the objectName "id<number>"
    // of its action.
    static constexpr int ID_EXIT = 2;
    static constexpr int ID_SYS_ABOUT = 16;
    static constexpr int ID_SETTINGS = 2124;
    static constexpr int ID_SEARCH = 2125;
    static constexpr int ID_WEB_NAV = 2126;
    static constexpr int ID_SHOW_MAIN = 2127;
    static constexpr int ID_CHECK_UPDATE = 2128;
    static constexpr int ID_ABOUT = 2129;
    static constexpr int ID_MESSAGE_BOARD = 2130;
    static constexpr int ID_TIME_SYNC = 2131;
    static constexpr int ID_CALENDAR = 2132;
    static constexpr int ID_IMPORT_CALENDAR = 2133;
    static constexpr int ID_EXPORT_CALENDAR = 2134;

    static constexpr int TIMER_STARTUP_MS = 50;
    static constexpr int kPageCount = 7;
    static constexpr int kWindowHeight = 374;
    static constexpr int kWindowWidth = 600;
    static constexpr int kStatusHeight = 25;

    struct Options {
        const Clock* clock = nullptr;    // the system clock when null
        QString dataFolder;              // the folder of Clocks.db; the data folder when empty
        TaskActions* actions = nullptr;  // program and power-off tasks; the desktop's when null
        bool startHidden = false;        // "-hide": no window and no taskbar entry
        bool hotKeys = true;
        bool versionCheck = true;  // the silent update check of FinishStartup
        // Opens the task editors for the pages; the program's own editors
        // when null.
        TaskEditorOpener* editors = nullptr;
        QString settingsFile;  // setting.ini; the config folder's when empty
        // Sets the computer's clock for the time sync; the system's when null.
        std::shared_ptr<velmora::timesync::ClockSetter> clockSetter;
        bool autorunPrompt = false;  // offer autostart at start-up (the program sets it)
    };

    // The steps of OnExit, in order.
    enum class ExitStep {
        ChimeStopped,
        SchedulerStopped,
        TasksCleared,
        TrayRemoved,
        MainWindowReleased,  // later copies no longer find this window
        HotKeysReleased,
    };
    Q_ENUM(ExitStep)

    explicit CalarmdeskDlg(Options options, QWidget* parent = nullptr);
    // What the user is told, after the reason, when the task data cannot be used.
    static QString unableToStartMessage();
    // What the user is told when the desktop did not power off, restart or
    // log off as a task asked.
    static QString powerOffRefusedMessage(int powerOffType, const QString& reason);
    ~CalarmdeskDlg() override;

    // The rest of the start-up once the window exists: hot keys, tray icon,
    // the task database and the scheduler, the start-up timer, placement and
    // visibility. False when the database cannot be opened or loaded; the
    // user has then been told, and the program ends.
    bool OnInitDialog();
    // The deferred start-up steps (TIMER_STARTUP).
    void FinishStartup();
    // Every TIMER_CHIME tick.
    void CheckHourlyChime();
    // "退出(Exit)": ends the program; runs once, later calls do nothing.
    void OnExit();

    void ShowMainWindow();
    void ShowTrayMenu();
    void OnSearch();
    void OnWebNav();
    void OnCheckUpdate();
    void OnAbout();
    void OnMessageBoard();
    // "网络校时": shows the time-sync window.
    void OnTimeSync();
    void OnSettings();
    // "导入日历…": tasks from an iCalendar file, shown in the tabs at once.
    void OnImportCalendar();
    // "导出日历…": every active task to an iCalendar file.
    void OnExportCalendar();
    // A task filed, changed or deleted elsewhere (the D-Bus service, another
    // program writing Clocks.db): the tabs follow, as they do after an
    // editor's save or a page's deletion.
    void ShowAddedTask(int id);
    void ShowChangedTask(int id);
    void RemoveTaskRows(int id);

    int chimeMode() const { return m_nChimeMode; }
    void setChimeMode(int mode) { m_nChimeMode = mode; }

    CClockManager& clockManager() { return m_clockManager; }
    // What carries out program and power-off tasks (also for alert windows).
    TaskActions& taskActions() { return m_options.actions ? *m_options.actions : m_desktopActions; }
    const Clock& clock() const { return m_clock; }
    TickThread* scheduler() const { return m_scheduler.get(); }
    const velmora::platform::SleepMonitor* sleepMonitor() const { return m_sleepMonitor.get(); }
    velmora::controls::R360AroVuri* tab() const { return m_tab; }
    QWidget* page(int index) const;
    TaskEditorOpener* editorOpener() const {
        return m_options.editors ? m_options.editors : m_ownEditors.get();
    }
    CStatusHdlg* statusBar() const { return m_statusBar; }
    CalendarTransfer& calendarTransfer() { return *m_calendarTransfer; }
    AlarmTray* tray() const { return m_tray.get(); }
    QAction* action(int commandId) const;
    QMenu* systemMenu() const { return m_systemMenu.get(); }
    velmora::web::CSerchHDlg* searchDialog() const { return m_pSearchDlg; }
    // The time-sync window, made (hidden) by FinishStartup.
    CTimingDlg* timingDialog() const { return m_pTimingDlg.get(); }
    const QDateTime& startTime() const { return m_startTime; }
    bool isChimeRunning() const { return bool(m_chimeTick); }
    // The chime window of the last full hour while it is open.
    CShowZDDlg* chimeWindow() const;
    const velmora::platform::CSoundPlayer& chimeSound() const { return m_soundPlayer; }
    QString settingsFile() const;
    bool isStarted() const { return m_bStarted; }
    bool isExited() const { return m_bExited; }
    // The placement captured after centring at start-up and on every close.
    QRect savedPlacement() const { return m_wpSaved; }

signals:
    // The task database is open and scheduled, before any prompt or window:
    // the place to offer it to other programs.
    void tasksReady();
    // A due task wants its reminder window (a task ID of the manager).
    void alertRequested(int id);
    // Start-up found missed one-time tasks, or the scheduler listed tasks
    // that sleep or a clock set forward skipped: the missed-task window
    // should open (or take them in); the tasks are in
    // clockManager().LostTasks() and MissedOccurrences().
    void missedTasksPending();
    // "万年历" was chosen: the perpetual calendar should open.
    void perpetualCalendarRequested();
    // FinishStartup has run.
    void started();
    // One step of OnExit has been done.
    void exitStep(CalarmdeskDlg::ExitStep step);
    // OnExit has finished: the program may end.
    void exited();

protected:
    void DrawCaptionButtons(QPainter& dc, int nIndex, int nState) override;
    void LayoutCaptionButtons(int nFrameWidth, int nFrameHeight, int nRight,
                              int nCaptionBottom) override;
    void OnCaptionButtonClicked(int nIndex) override;

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    QAction* addCommand(int id, const QString& text, void (CalarmdeskDlg::*handler)());
    void createCommands();
    void createPages();
    // The page of tab `index`, not yet named or inserted.
    QWidget* makePage(int index);
    void createSystemMenu();
    void registerHotKeys();
    void fillPageLists();
    void centreOnScreen();
    void setTaskbarEntry(bool shown);
    void createTimingDialog();
    // Brings the open box of this window named `name` forward; false when
    // there is none.
    bool raiseOpenDialog(const QString& name);
    // Adds the rows of a task just filed with the manager to its tab and the
    // home page, as after an editor's save.
    void showNewTask(int id);

    Options m_options;
    const Clock& m_clock;
    int m_nChimeMode = 0;
    QDateTime m_startTime;
    DesktopTaskActions m_desktopActions;
    CClockManager m_clockManager;
    std::unique_ptr<WakeScheduler> m_wake;  // after the manager: goes first
    std::unique_ptr<TaskEditorOpener> m_ownEditors;
    std::unique_ptr<CalendarTransfer> m_calendarTransfer;
    bool m_bTransferring = false;             // an import or export is asking or working
    std::unique_ptr<TickThread> m_scheduler;  // declared after the manager: stops first
    std::unique_ptr<StoreChangeWatcher> m_storeWatcher;
    std::unique_ptr<velmora::platform::SleepMonitor> m_sleepMonitor;
    velmora::controls::R360AroVuri* m_tab = nullptr;
    std::array<QWidget*, kPageCount> m_pages{};
    CStatusHdlg* m_statusBar = nullptr;
    std::unique_ptr<AlarmTray> m_tray;
    std::unique_ptr<QMenu> m_systemMenu;
    std::vector<std::pair<int, QAction*>> m_commands;
    std::unique_ptr<velmora::platform::GlobalShortcuts> m_hotKeys;  // Alt+Q, Alt+Z
    QPointer<velmora::web::CSerchHDlg> m_pSearchDlg;
    std::unique_ptr<CTimingDlg> m_pTimingDlg;
    HourlyChimeRule m_chimeRule;
    velmora::platform::CSoundPlayer m_soundPlayer;
    QTimer m_chimeVoiceTimer;  // releases the audio output after the spoken hour
    QPointer<CShowZDDlg> m_pChimeDlg;
    QTimer m_startupTimer;
    QMetaObject::Connection m_chimeTick;  // to the second ticker while running
    QRect m_wpSaved;
    bool m_bFirstShow = true;
    bool m_bStarted = false;
    bool m_bExited = false;
};
