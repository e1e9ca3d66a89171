/*
 * Builds the alarm program's main window and runs its life from construction through deferred
 * start-up to exit. The constructor assembles the clock manager's connections, the commands, the
 * tray and the tabbed pages without touching the database. OnInitDialog opens the database, then
 * starts the scheduler and the watcher for changes by other programs, and a single-shot timer
 * leads to FinishStartup, which fills the lists and connects the hourly chime. Task changes arrive
 * by id, and the window looks up the kind under the list lock before it updates the matching tab
 * and the home page. OnExit undoes the start-up in a fixed order and sets m_bExited, which the
 * show, close and transfer paths test, while closing the window merely hides or minimises it.
 */
#include "alarmdesk/ui/main/CalarmdeskDlg.h"

#include "shared/platform/SecondTicker.h"

#include <QAction>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScreen>
#include <QSystemTrayIcon>
#include <mutex>

#include "alarmdesk/engine/StoreChangeWatcher.h"
#include "alarmdesk/engine/SystemClock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/engine/TickThread.h"
#include "alarmdesk/engine/WakeScheduler.h"
#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/ui/editors/TaskEditors.h"
#include "alarmdesk/ui/main/AlarmLinks.h"
#include "alarmdesk/ui/main/AlarmTray.h"
#include "alarmdesk/ui/main/CAboutDlg.h"
#include "alarmdesk/ui/main/CStatusHdlg.h"
#include "alarmdesk/ui/main/CalarmdeskApp.h"
#include "alarmdesk/ui/main/CalendarTransfer.h"
#include "alarmdesk/ui/main/EnterEscapeGuard.h"
#include "alarmdesk/ui/main/ProgramIcon.h"
#include "alarmdesk/ui/main/StartupMemory.h"
#include "alarmdesk/ui/pages/CAlarmDlg.h"
#include "alarmdesk/ui/pages/CAppDlg.h"
#include "alarmdesk/ui/pages/CCountDownDlg.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/CNoteDlg.h"
#include "alarmdesk/ui/pages/CPowerOffDlg.h"
#include "alarmdesk/ui/pages/CTimerDlg.h"
#include "alarmdesk/ui/settings/Autorun.h"
#include "alarmdesk/ui/settings/CAutoRunWarmDlg.h"
#include "alarmdesk/ui/settings/CSettingDlg.h"
#include "alarmdesk/ui/settings/CShowZDDlg.h"
#include "alarmdesk/ui/settings/CTimingDlg.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/PageDragForwarder.h"
#include "shared/controls/R360AroVuri.h"
#include "shared/platform/GlobalShortcuts.h"
#include "shared/platform/OpenLink.h"
#include "shared/platform/SleepMonitor.h"
#include "shared/web/CMsgHdlg.h"
#include "shared/web/CSerchHDlg.h"
#include "shared/web/MessageBox.h"
#include "shared/web/SingleInstance.h"
#include "shared/web/VersionCheck.h"

using velmora::controls::R360AroVuri;
using velmora::web::MessageBox;

namespace {

constexpr int kCaptionHeight = 40;
// One pixel less than the caption height, 40 - 1 = 39, so the tab control covers the caption's
// last pixel row.
constexpr int kTabTop = kCaptionHeight - 1;
constexpr int kTabItemSize = 35;
// A spoken hour lasts a few seconds; the output is given back after this.
constexpr int kChimeVoiceHoldMs = 15000;

// One tab: the caption shown to the user and the object name given to its page.
struct PageEntry {
    const char16_t* text;
    const char* name;
};
// The position in this table is the page index. makePage's cases and the fixed uses of m_pages[0],
// [1] to [3], [4] and [6] rely on the same order, so moving a row here means changing them too.
constexpr PageEntry kPages[CalarmdeskDlg::kPageCount] = {
    {u"首页", "m_pageHome"},         {u"闹钟", "m_pageAlarm"},       {u"执行程序", "m_pageApp"},
    {u"定时关机", "m_pagePowerOff"}, {u"倒计时", "m_pageCountDown"}, {u"计时器", "m_pageTimer"},
    {u"记事本", "m_pageNote"},
};

}  // namespace

// The later initialisers read m_options, not options, because options has already been moved from.
// A clock given in the options takes the place of the system clock for the window, the clock
// manager and the start time.
CalarmdeskDlg::CalarmdeskDlg(Options options, QWidget* parent)
    : ClxDialog(parent),
      m_options(std::move(options)),
      m_clock(m_options.clock ? *m_options.clock : SystemClock::instance()),
      m_startTime(m_clock.now()),
      m_clockManager(m_clock) {
    setObjectName(QStringLiteral("CalarmdeskDlg"));
    // A window of its own (taskbar entry), not a dialog of another one.
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setCaptionHeight(kCaptionHeight);
    // Set before createCommands, which passes windowIcon() to the tray.
    setWindowIcon(alarmProgramIcon());
    setWindowTitle(QStringLiteral("Velmora闹钟"));
    setFixedSize(kWindowWidth, kWindowHeight);

    m_clockManager.setActions(&taskActions());
    m_desktopActions.setPowerOffRefusedHandler([this](int type, const QString& reason) {
        qWarning("power-off %d refused: %s", type, qUtf8Printable(reason));
        MessageBox::inform(this, powerOffRefusedMessage(type, reason));
    });
    // Direct: the scheduler waits until the reminder window exists.
    connect(&m_clockManager, &CClockManager::taskDue, this, &CalarmdeskDlg::alertRequested);
    connect(&m_clockManager, &CClockManager::missedTasksFound, this,
            &CalarmdeskDlg::missedTasksPending);

    // Neither Esc nor Enter does anything in this window or its pages, even
    // on a focused button.
    new EnterEscapeGuard(*this);
    // Created before the editors, which are given a plain pointer to it.
    m_wake = std::make_unique<WakeScheduler>(m_clockManager, velmora::platform::WakeHelperClient(),
                                             settingsFile());
    m_ownEditors = std::make_unique<TaskEditors>(m_clockManager, m_wake.get());
    m_calendarTransfer = std::make_unique<CalendarTransfer>(m_clockManager);
    createCommands();
    createSystemMenu();
    createPages();
    m_statusBar = new CStatusHdlg(m_clock, this);
    m_statusBar->setGeometry(0, kWindowHeight - kStatusHeight, kWindowWidth, kStatusHeight);

    // Armed here but started in OnInitDialog, once the database is open; OnExit stops it if the
    // program ends before it fires.
    m_startupTimer.setSingleShot(true);
    m_startupTimer.setInterval(TIMER_STARTUP_MS);
    connect(&m_startupTimer, &QTimer::timeout, this, &CalarmdeskDlg::FinishStartup);
    m_chimeVoiceTimer.setSingleShot(true);
    m_chimeVoiceTimer.setInterval(kChimeVoiceHoldMs);
    connect(&m_chimeVoiceTimer, &QTimer::timeout, this, [this] { m_soundPlayer.Stop(); });
}

QString CalarmdeskDlg::unableToStartMessage() {
    return QStringLiteral(
        "非常抱歉，无法打开程序；\r\n原因：数据加载失败，重新安装以解决当前问题．");
}

// Builds the text shown when a power-off action fails. The square brackets are taken off the
// type's name, so a name "[X]" with the reason R reads "X失败：R". Both values go into one arg()
// call, so a "%1" or "%2" inside the name or reason is left as it stands.
QString CalarmdeskDlg::powerOffRefusedMessage(int powerOffType, const QString& reason) {
    QString action = TaskCodes::powerOffTypeName(powerOffType);
    action.remove(u'[').remove(u']');
    return QStringLiteral("%1失败：%2").arg(action, reason);
}

CalarmdeskDlg::~CalarmdeskDlg() {
    // The scheduler must not fire into a half-destroyed window.
    if (m_scheduler) {
        m_scheduler->stop();
    }
    // Neither window is deleted through this one: the search window is created without a parent.
    // The pointers may be null here, which delete accepts.
    delete m_pSearchDlg.data();
    delete m_pChimeDlg.data();  // it reads this window's clock
}

// Creates an action owned by this window and records it in m_commands, where action() finds it by
// id. The object name is made from the number, so an id of 5 would give "id5".
QAction* CalarmdeskDlg::addCommand(int id, const QString& text, void (CalarmdeskDlg::*handler)()) {
    auto* command = new QAction(text, this);
    command->setObjectName(QStringLiteral("id%1").arg(id));
    if (handler) {
        connect(command, &QAction::triggered, this, handler);
    } else {
        // Its window is not part of the program yet.
        command->setEnabled(false);
    }
    m_commands.emplace_back(id, command);
    return command;
}

void CalarmdeskDlg::createCommands() {
    const QList<QAction*> menu = {
        addCommand(ID_SHOW_MAIN, QStringLiteral("打开Velmora闹钟"), &CalarmdeskDlg::ShowMainWindow),
        addCommand(ID_SETTINGS, QStringLiteral("系统设置"), &CalarmdeskDlg::OnSettings),
        nullptr,
        addCommand(ID_TIME_SYNC, QStringLiteral("网络校时"), &CalarmdeskDlg::OnTimeSync),
        addCommand(ID_CALENDAR, QStringLiteral("万年历"),
                   &CalarmdeskDlg::perpetualCalendarRequested),
        addCommand(ID_IMPORT_CALENDAR, QStringLiteral("导入日历…"),
                   &CalarmdeskDlg::OnImportCalendar),
        addCommand(ID_EXPORT_CALENDAR, QStringLiteral("导出日历…"),
                   &CalarmdeskDlg::OnExportCalendar),
        addCommand(ID_SEARCH, QStringLiteral("搜索(ALT+Q)"), &CalarmdeskDlg::OnSearch),
        addCommand(ID_WEB_NAV, QStringLiteral("网址导航(ALT+Z)"), &CalarmdeskDlg::OnWebNav),
        nullptr,
        addCommand(ID_CHECK_UPDATE, QStringLiteral("检测更新"), &CalarmdeskDlg::OnCheckUpdate),
        addCommand(ID_MESSAGE_BOARD, QStringLiteral("咨询留言"), &CalarmdeskDlg::OnMessageBoard),
        addCommand(ID_ABOUT, QStringLiteral("关于我们"), &CalarmdeskDlg::OnAbout),
        addCommand(ID_EXIT, QStringLiteral("退出(Exit)"), &CalarmdeskDlg::OnExit),
    };
    // The tray gets the same QAction objects that action() returns, so triggering or disabling one
    // through its id also affects the tray's entry.
    m_tray = std::make_unique<AlarmTray>(windowIcon(), m_startTime, menu);
    connect(m_tray.get(), &AlarmTray::showMainWindowRequested, this,
            &CalarmdeskDlg::ShowMainWindow);
}

// The menu for a right-click on the caption, opened by contextMenuEvent. Its close entry calls
// close() and so ends in closeEvent, which keeps the program running. The menu has no parent
// widget; the unique_ptr owns it.
void CalarmdeskDlg::createSystemMenu() {
    m_systemMenu = std::make_unique<QMenu>();
    m_systemMenu->setObjectName(QStringLiteral("systemMenu"));
    m_systemMenu->addAction(QStringLiteral("最小化(&N)"), this, &QWidget::showMinimized);
    m_systemMenu->addAction(QStringLiteral("关闭(&C)"), this, &QWidget::close);
    m_systemMenu->addSeparator();
    // A second action beside ID_ABOUT with its own text but the same handler. It is not in the
    // list given to the tray.
    addCommand(ID_SYS_ABOUT, QStringLiteral("关于 alarmdesk(&A)..."), &CalarmdeskDlg::OnAbout);
    m_systemMenu->addAction(action(ID_SYS_ABOUT));
}

void CalarmdeskDlg::createPages() {
    m_tab = new R360AroVuri(this);
    m_tab->setObjectName(QStringLiteral("id1002"));
    m_tab->SetItemSize(QSize(kTabItemSize, kTabItemSize));
    m_tab->m_nItemCount = kPageCount;
    // The height leaves out both the part above the tab and the status bar, so the tab's bottom
    // edge meets the top of the status bar at kWindowHeight - kStatusHeight.
    m_tab->setGeometry(0, kTabTop, kWindowWidth, kWindowHeight - kTabTop - kStatusHeight);
    m_tab->SetMinTabWidth(kWindowWidth / 8 - 1);
    for (int i = 0; i < kPageCount; ++i) {
        QWidget* page = makePage(i);
        page->setObjectName(QString::fromLatin1(kPages[i].name));
        velmora::controls::PageDragForwarder::install(page);
        // Stored before the loop goes on, because makePage reads m_pages[0] to give the later
        // pages their home page.
        m_pages[i] = page;
        const QString caption = QString::fromUtf16(kPages[i].text);
        m_tab->InsertItem(i, caption, page);
        // Screen readers name a page's list after its tab.
        for (auto* list : page->findChildren<velmora::controls::CListCtrlCn*>()) {
            // A name the page has set for its own list is kept.
            if (list->accessibleName().isEmpty()) {
                list->setAccessibleName(caption + QStringLiteral("列表"));
            }
        }
    }
    m_tab->SetCurSel(0);
}

// Creates the page for one tab. The three task pages take the home page through their
// constructors, while the countdown page is tied to it by signals. The caller stores the result
// and names it.
QWidget* CalarmdeskDlg::makePage(int index) {
    // The home page comes first: the task pages report their changes to it.
    auto* home = qobject_cast<CFirstPageDlg*>(m_pages[0]);
    switch (index) {
        case 0:
            return new CFirstPageDlg(m_clockManager);
        case 1:
            return new CAlarmDlg(m_clockManager, home, editorOpener());
        case 2:
            return new CAppDlg(m_clockManager, home, editorOpener());
        case 3:
            return new CPowerOffDlg(m_clockManager, home, editorOpener());
        case 4: {
            auto* countDown = new CCountDownDlg(m_clockManager);
            countDown->setEditorOpener(editorOpener());
            if (home) {
                // The home page lists running countdowns too.
                connect(countDown, &CCountDownDlg::countdownAdded, home, &CFirstPageDlg::InsertRow);
                connect(countDown, &CCountDownDlg::countdownChanged, home,
                        &CFirstPageDlg::UpdateRow);
                connect(countDown, &CCountDownDlg::countdownRemoved, home,
                        &CFirstPageDlg::RemoveRow);
                // This connection runs the other way: editing a countdown from the home list is
                // carried out by the countdown page.
                connect(home, &CFirstPageDlg::editCountDownRequested, countDown,
                        &CCountDownDlg::EditCountdown);
            }
            return countDown;
        }
        case 5:
            return new CTimerDlg;
        case 6: {
            auto* notes = new CNoteDlg(m_clockManager.store());
            notes->setEditorOpener(editorOpener());
            return notes;
        }
        default:
            return new QWidget;
    }
}

// Puts a task written by another program into the lists. The kind is copied while the list lock is
// held and the task pointer is not used afterwards, since the list can change as soon as the lock
// is released. An id that is not found leaves kind at 0 and no row is added.
void CalarmdeskDlg::ShowAddedTask(int id) {
    int kind = 0;
    {
        const std::lock_guard lock(m_clockManager.listMutex());
        if (const CBaseClock* task = m_clockManager.FindById(id)) {
            kind = task->clockType();
        }
    }
    if (kind == 0) {
        return;  // already done, or listed as missed
    }
    if (kind == TaskCodes::kCountDown) {
        static_cast<CCountDownDlg*>(m_pages[4])->UpdateRow(id);
    } else {
        // The page is matched by the kind it reports, not by its index. One that is showing
        // expired tasks is passed over, as an active task does not belong in that view.
        for (int i = 1; i <= 3; ++i) {
            auto* tasks = qobject_cast<CTaskListPage*>(m_pages[i]);
            if (tasks && tasks->clockType() == kind && !tasks->isShowingExpired()) {
                tasks->InsertRow(id);
            }
        }
    }
    if (auto* home = qobject_cast<CFirstPageDlg*>(m_pages[0])) {
        home->InsertRow(id);
    }
}

// Removing first covers a task whose kind has changed: an alarm turned into a program task leaves
// tab 1 and appears on tab 2. If the task can no longer be found, the removal stands and nothing
// is added back.
void CalarmdeskDlg::ShowChangedTask(int id) {
    RemoveTaskRows(id);
    ShowAddedTask(id);
}

// The kind is not looked up, because a deleted task may already be gone from the manager. The id
// is therefore offered to all the task lists, the countdown page and the home page.
void CalarmdeskDlg::RemoveTaskRows(int id) {
    for (int i = 1; i <= 3; ++i) {
        if (auto* tasks = qobject_cast<CTaskListPage*>(m_pages[i])) {
            tasks->RemoveRow(id);
        }
    }
    static_cast<CCountDownDlg*>(m_pages[4])->RemoveRow(id);
    if (auto* home = qobject_cast<CFirstPageDlg*>(m_pages[0])) {
        home->RemoveRow(id);
    }
}

// Valid indexes run from 0 to kPageCount - 1, that is 0 to 6; anything else gives null.
QWidget* CalarmdeskDlg::page(int index) const {
    return index >= 0 && index < kPageCount ? m_pages[index] : nullptr;
}

// Searches the commands in the order they were added and gives null for an unknown id, so a caller
// using an id that may be absent has to check.
QAction* CalarmdeskDlg::action(int commandId) const {
    for (const auto& [id, command] : m_commands) {
        if (id == commandId) {
            return command;
        }
    }
    return nullptr;
}

// Brings the window into service. False means the database could not be opened, and then neither
// the scheduler nor the watchers exist. True does not mean that the window is visible: it may have
// been started hidden, or the program may have exited during the prompt.
bool CalarmdeskDlg::OnInitDialog() {
    // Later copies of the program bring this window forward.
    if (auto* guard = velmora::web::SingleInstanceGuard::current()) {
        guard->setMainWindow(this, [this] { ShowMainWindow(); });
    }
    if (m_options.hotKeys) {
        registerHotKeys();
    }
    m_tray->show();

    const QString folder =
        m_options.dataFolder.isEmpty() ? ClockStore::defaultFolder() : m_options.dataFolder;
    // The scheduler and the store watcher below work on the opened task list, so a failure has to
    // return before they are created. The user sees the specific reason first, then the general
    // message.
    if (!m_clockManager.Open(folder)) {
        MessageBox::inform(this, m_clockManager.failureMessage());
        MessageBox::inform(this, unableToStartMessage());
        return false;
    }
    m_scheduler = std::make_unique<TickThread>(m_clockManager);
    m_scheduler->start();
    // After sleep the scheduler handles what it skipped at once, rather than
    // at its next second.
    m_sleepMonitor = std::make_unique<velmora::platform::SleepMonitor>();
    connect(m_sleepMonitor.get(), &velmora::platform::SleepMonitor::resumed, this, [this] {
        m_scheduler->wakeNow();
        m_wake->update();
    });
    // What other programs write shows as what the bus does.
    m_storeWatcher = std::make_unique<StoreChangeWatcher>(m_clockManager);
    connect(m_storeWatcher.get(), &StoreChangeWatcher::taskAddedElsewhere, this,
            &CalarmdeskDlg::ShowAddedTask);
    connect(m_storeWatcher.get(), &StoreChangeWatcher::taskChangedElsewhere, this,
            &CalarmdeskDlg::ShowChangedTask);
    connect(m_storeWatcher.get(), &StoreChangeWatcher::taskDeletedElsewhere, this,
            &CalarmdeskDlg::RemoveTaskRows);
    connect(m_storeWatcher.get(), &StoreChangeWatcher::notesChangedElsewhere, this,
            [this] { static_cast<CNoteDlg*>(m_pages[6])->LoadNotes(); });
    connect(m_storeWatcher.get(), &StoreChangeWatcher::taskChangedElsewhere, m_wake.get(),
            &WakeScheduler::update);
    m_wake->update();
    // Sent before the start-up timer and the autorun prompt, so receivers can work with the tasks
    // while the prompt is still waiting for an answer.
    emit tasksReady();

    m_startupTimer.start();
    if (m_options.autorunPrompt) {
        // Modal to this window only; the deferred start-up runs meanwhile and
        // the missed-task window it opens stays usable.
        CAutoRunWarmDlg::CheckAutorunPrompt(QString::fromUtf16(autorun::kShortcutName), this);
        // Returning here keeps the code below from showing a window that OnExit has already
        // hidden.
        if (m_bExited) {
            return true;  // the session ended while the prompt was open
        }
    }
    centreOnScreen();
    // ShowMainWindow restores this placement the first time a hidden start is opened.
    m_wpSaved = geometry();
    // In a hidden start m_bFirstShow stays true, which tells ShowMainWindow that the taskbar entry
    // and the placement are still to be applied.
    if (m_options.startHidden) {
        setTaskbarEntry(false);
    } else {
        m_bFirstShow = false;
        show();
    }
    return true;
}

void CalarmdeskDlg::registerHotKeys() {
    using velmora::platform::GlobalShortcuts;
    // A combination held by another program, or refused by the desktop, is
    // simply not ours; the tray menu still offers both commands.
    m_hotKeys = std::make_unique<GlobalShortcuts>(QList<GlobalShortcuts::Key>{
        {QStringLiteral("search"), QStringLiteral("搜索"), Qt::AltModifier, Qt::Key_Q},
        {QStringLiteral("webnav"), QStringLiteral("网址导航"), Qt::AltModifier, Qt::Key_Z},
    });
    // The ids compared here must match those in the key list above; a shortcut with another id
    // would do nothing.
    connect(m_hotKeys.get(), &GlobalShortcuts::activated, this, [this](const QString& id) {
        if (id == u"search") {
            OnSearch();
        } else if (id == u"webnav") {
            OnWebNav();
        }
    });
}

// The slower part of start-up, run from the timer once OnInitDialog has opened the database.
// Stopping the timer first means that a call made ahead of the timeout is not followed by a second
// run, which would connect the chime twice.
void CalarmdeskDlg::FinishStartup() {
    m_startupTimer.stop();
    fillPageLists();
    releaseStartupMemory(m_clockManager.store());
    // Checked with every second's tick, in the wake-up that moves the clocks.
    m_chimeTick =
        connect(&velmora::platform::SecondTicker::instance(),
                &velmora::platform::SecondTicker::tick, this, &CalarmdeskDlg::CheckHourlyChime);
    if (!m_clockManager.LostTasks().empty()) {
        emit missedTasksPending();
    }
    createTimingDialog();
    if (m_options.versionCheck) {
        // The second argument separates this automatic check from the one the user asks for in
        // OnCheckUpdate, which passes true.
        velmora::web::StartVersionCheck(this, false, velmora::web::VersionCheckProgram::alarm());
    }
    m_bStarted = true;
    emit started();
}

// Asks the home, task and countdown pages to load on first display, but loads the notes at once.
// Tab 5, the timer, has no list to fill here.
void CalarmdeskDlg::fillPageLists() {
    // A tab fills its list when it is first shown rather than holding rows
    // nobody reads: the other task lists are as long as the home list
    // together, and a start in the tray shows no tab at all.
    if (auto* home = qobject_cast<CFirstPageDlg*>(m_pages[0])) {
        home->LoadAllWhenShown();
    }
    for (int i = 1; i <= 3; ++i) {
        if (auto* tasks = qobject_cast<CTaskListPage*>(m_pages[i])) {
            tasks->LoadActiveWhenShown();
        }
    }
    static_cast<CCountDownDlg*>(m_pages[4])->LoadAllWhenShown();
    static_cast<CNoteDlg*>(m_pages[6])->LoadNotes();
}

void CalarmdeskDlg::CheckHourlyChime() {
    // The rule is asked before the mode is looked at, so it sees the time on each tick even while
    // the chime is off. A negative result means no hour is due; otherwise the hour selects the
    // voice file.
    const int hour = m_chimeRule.check(m_clock.now());
    if (hour < 0) {
        return;
    }
    if (HourlyChimeRule::speaks(m_nChimeMode)) {
        // A missing voice file is silence, not the default sound.
        m_soundPlayer.Play(HourlyChimeRule::voicePath(hour), false, false);
        // Starting the timer again while it runs begins a new 15000 ms hold, after which the
        // player is stopped.
        m_chimeVoiceTimer.start();
    }
    if (HourlyChimeRule::showsWindow(m_nChimeMode)) {
        m_pChimeDlg = CShowZDDlg::Show(m_clock);
    }
}

CShowZDDlg* CalarmdeskDlg::chimeWindow() const {
    return m_pChimeDlg;
}

// A path given in the options wins over the default. The wake scheduler and the settings box both
// get their path here, so they work on the same file.
QString CalarmdeskDlg::settingsFile() const {
    return m_options.settingsFile.isEmpty() ? CalarmdeskApp::defaultSettingsFile()
                                            : m_options.settingsFile;
}

void CalarmdeskDlg::OnSettings() {
    // The tray menu stays usable while the box is open: one box at a time.
    if (raiseOpenDialog(QStringLiteral("CSettingDlg"))) {
        return;
    }
    CSettingDlg settings(settingsFile(), this);
    // Posted: the time-sync window opens once the button's click is over.
    connect(&settings, &CSettingDlg::timeSyncRequested, this, [this] {
        QMetaObject::invokeMethod(action(ID_TIME_SYNC), &QAction::trigger, Qt::QueuedConnection);
    });
    // Cancelling leaves the current mode alone. An accepted mode needs no restart, because
    // CheckHourlyChime reads m_nChimeMode whenever an hour is due.
    if (settings.DoModal() == QDialog::Accepted) {
        m_nChimeMode = settings.chimeMode();
    }
}

// Shuts the program down step by step and reports each stage through exitStep. The order matters:
// what produces events stops before the data goes, and exited comes last, when the window is
// already hidden.
void CalarmdeskDlg::OnExit() {
    if (m_bExited) {
        return;
    }
    // Set before any step, so a second call made while signals are being handled returns at once.
    // From here closeEvent accepts, and ShowMainWindow does nothing.
    m_bExited = true;
    m_startupTimer.stop();
    // Harmless when FinishStartup never ran: an unset connection is simply not disconnected.
    disconnect(m_chimeTick);
    m_chimeTick = {};
    emit exitStep(ExitStep::ChimeStopped);
    // Stopped first, so no task fires while the list is emptied.
    if (m_scheduler) {
        m_scheduler->stop();
    }
    m_storeWatcher.reset();  // an emptied list is no change to take in
    emit exitStep(ExitStep::SchedulerStopped);
    m_clockManager.ClearClocks();
    emit exitStep(ExitStep::TasksCleared);
    m_tray->remove();
    emit exitStep(ExitStep::TrayRemoved);
    if (auto* guard = velmora::web::SingleInstanceGuard::current()) {
        // From now on a later copy of the program has no window here to bring forward.
        guard->setMainWindow(nullptr);
    }
    emit exitStep(ExitStep::MainWindowReleased);
    m_hotKeys.reset();
    emit exitStep(ExitStep::HotKeysReleased);
    hide();
    emit exited();
}

// Serves the tray, the menu command and later copies of the program. It covers a first show after
// a hidden start, a minimised window, and one that is hidden or behind others.
void CalarmdeskDlg::ShowMainWindow() {
    if (m_bExited) {
        return;
    }
    if (m_bFirstShow) {
        // Started hidden: the start-up placement and the taskbar entry now.
        m_bFirstShow = false;
        // Changing window flags hides a window in Qt, so the placement and show() have to follow
        // this call.
        setTaskbarEntry(true);
        setGeometry(m_wpSaved);
        show();
    } else if (isMinimized()) {
        showNormal();
    } else {
        show();
    }
    raise();
    activateWindow();
}

void CalarmdeskDlg::ShowTrayMenu() {
    m_tray->popUpMenu();
}

// The window is created on first use and reused after that. It has no parent, so the destructor of
// this class deletes it. showNormal() also brings it back from the minimised state.
void CalarmdeskDlg::OnSearch() {
    if (!m_pSearchDlg) {
        m_pSearchDlg = new velmora::web::CSerchHDlg;
        m_pSearchDlg->Create(nullptr);
    }
    m_pSearchDlg->showNormal();
    m_pSearchDlg->raise();
    m_pSearchDlg->activateWindow();
}

void CalarmdeskDlg::OnWebNav() {
    velmora::platform::OpenLink(alarmlinks::webNavigation());
}

void CalarmdeskDlg::OnCheckUpdate() {
    velmora::web::StartVersionCheck(this, true, velmora::web::VersionCheckProgram::alarm());
}

// Reached from both the tray and the caption menu, so the check for an open box covers either
// route.
void CalarmdeskDlg::OnAbout() {
    if (raiseOpenDialog(QStringLiteral("CAboutDlg"))) {
        return;
    }
    CAboutDlg about(this);
    about.DoModal();
}

void CalarmdeskDlg::OnMessageBoard() {
    if (raiseOpenDialog(QStringLiteral("CMsgHdlg"))) {
        return;
    }
    velmora::web::CMsgHdlg board(this);
    // raiseOpenDialog looks a box up by object name; without this name a second message board
    // could open over the first.
    board.setObjectName(QStringLiteral("CMsgHdlg"));
    board.DoModal();
}

void CalarmdeskDlg::OnImportCalendar() {
    // The tray menu stays usable while the file dialog is open: one at a time.
    if (m_bTransferring || m_bExited) {
        return;
    }
    // Import and export share this flag, so neither can start while the other has its dialog open.
    m_bTransferring = true;
    const QList<int> ids = m_calendarTransfer->Import(this);
    m_bTransferring = false;
    // Rows are added after the import has finished and the flag is clear, one for each id it
    // returned.
    for (int id : ids) {
        showNewTask(id);
    }
}

void CalarmdeskDlg::OnExportCalendar() {
    if (m_bTransferring || m_bExited) {
        return;
    }
    m_bTransferring = true;
    m_calendarTransfer->Export(this);
    m_bTransferring = false;
}

// Shows an imported task on its own tab and on the home page. The early return lies inside the
// locked block, so the lock is released on that path as well, and the pages are updated after it
// has been let go.
void CalarmdeskDlg::showNewTask(int id) {
    int clockType = 0;
    {
        const std::lock_guard lock(m_clockManager.listMutex());
        const CBaseClock* task = m_clockManager.FindById(id);
        if (!task) {
            return;  // already over, or listed as missed
        }
        clockType = task->clockType();
    }
    switch (clockType) {
        case TaskCodes::kAlarm:
        case TaskCodes::kProgram:
        case TaskCodes::kPowerOff:
            // Tabs 1-3 list the kinds 1, 2 and 4.
            if (auto* tasks = qobject_cast<CTaskListPage*>(
                    m_pages[clockType == TaskCodes::kPowerOff ? 3 : clockType])) {
                tasks->InsertRow(id);
            }
            break;
        case TaskCodes::kCountDown:
            static_cast<CCountDownDlg*>(m_pages[4])->UpdateRow(id);
            break;
        default:
            break;
    }
    if (auto* home = qobject_cast<CFirstPageDlg*>(m_pages[0])) {
        home->InsertRow(id);
    }
}

// True tells the caller that its box is already on screen and it should not open another. Just the
// direct children of this window are searched, and a box that exists but is not visible counts as
// closed.
bool CalarmdeskDlg::raiseOpenDialog(const QString& name) {
    auto* open = findChild<QDialog*>(name, Qt::FindDirectChildrenOnly);
    if (open == nullptr || !open->isVisible()) {
        return false;
    }
    open->raise();
    open->activateWindow();
    return true;
}

void CalarmdeskDlg::createTimingDialog() {
    // FinishStartup and OnTimeSync both call this. The tray is shown before start-up is finished,
    // so the user's command can come first; whichever call is later finds the window and leaves it
    // as it is.
    if (m_pTimingDlg) {
        return;
    }
    CTimingDlg::Options options;
    options.settingsFile = m_options.settingsFile.isEmpty() ? CalarmdeskApp::defaultSettingsFile()
                                                            : m_options.settingsFile;
    options.clock = &m_clock;
    options.setter = m_options.clockSetter;
    // Starts a due automatic sync while it stays hidden.
    m_pTimingDlg = std::make_unique<CTimingDlg>(options);
}

void CalarmdeskDlg::OnTimeSync() {
    createTimingDialog();
    m_pTimingDlg->showNormal();
    m_pTimingDlg->raise();
    m_pTimingDlg->activateWindow();
}

// Centres within the area left free by panels. For a 600 by 400 window on a free area of 1920 by
// 1040 at the origin, the centre is (959, 519) and the window's corner goes to (660, 320). Without
// a screen the position is left unchanged.
void CalarmdeskDlg::centreOnScreen() {
    if (const QScreen* screen = this->screen()) {
        QRect frame(QPoint(), size());
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}

void CalarmdeskDlg::setTaskbarEntry(bool shown) {
    // A tool window has no taskbar entry.
    const Qt::WindowFlags type = shown ? Qt::Window : Qt::Tool;
    // Just the type bits are replaced, so the frameless hint survives. Qt hides a visible window
    // on this call, and the caller has to show it again.
    setWindowFlags((windowFlags() & ~Qt::WindowType_Mask) | type);
}

void CalarmdeskDlg::LayoutCaptionButtons(int nFrameWidth, int nFrameHeight, int nRight,
                                         int nCaptionBottom) {
    // The base class goes first because the other two buttons are placed from m_rcClose. With the
    // close button at x = 400 and a width of 30, minimise starts at 370 and the menu button at
    // 340.
    ClxDialog::LayoutCaptionButtons(nFrameWidth, nFrameHeight, nRight, nCaptionBottom);
    m_rcMin = m_rcClose.translated(-m_nButtonWidth, 0);
    m_rcMenu = m_rcMin.translated(-m_nButtonWidth, 0);
}

// Paints the other buttons in their normal state, then the one at nIndex in nState, so no button
// is painted twice. A negative nIndex means none is singled out and all three are drawn as normal.
void CalarmdeskDlg::DrawCaptionButtons(QPainter& dc, int nIndex, int nState) {
    for (int button : {kButtonClose, kButtonMin, kButtonMenu}) {
        if (button != nIndex) {
            DrawCaptionButton(dc, button, kStateNormal);
        }
    }
    if (nIndex >= 0) {
        DrawCaptionButton(dc, nIndex, nState);
    }
}

void CalarmdeskDlg::OnCaptionButtonClicked(int nIndex) {
    switch (nIndex) {
        case kButtonMin:
            showMinimized();
            break;
        case kButtonMenu:
            ShowTrayMenu();
            break;
        default:
            ClxDialog::OnCaptionButtonClicked(nIndex);
            break;
    }
}

// Closing counts as a real close just after OnExit has run. Before that the event is refused and
// the window is put out of sight, so the scheduler keeps running and reminders still come.
void CalarmdeskDlg::closeEvent(QCloseEvent* event) {
    if (m_bExited) {
        event->accept();
        return;
    }
    event->ignore();
    m_wpSaved = geometry();
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
        hide();
    } else {
        // Without a tray a hidden window could not be reached again.
        showMinimized();
    }
}

void CalarmdeskDlg::keyPressEvent(QKeyEvent* event) {
    // Neither closes the window nor presses a page's default button.
    switch (event->key()) {
        case Qt::Key_Escape:
        // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter,
        // so both are listed.
        case Qt::Key_Return:
        case Qt::Key_Enter:
            event->accept();
            return;
        default:
            ClxDialog::keyPressEvent(event);
    }
}

void CalarmdeskDlg::contextMenuEvent(QContextMenuEvent* event) {
    // The caption is 40 pixels high, so a click at y = 39 opens the system menu and one at y = 40
    // goes to the base class.
    if (event->pos().y() < captionHeight()) {
        m_systemMenu->popup(event->globalPos());
        event->accept();
        return;
    }
    ClxDialog::contextMenuEvent(event);
}
