/*
 * Builds the start page (clock, ad panel, weather strip and one list that mixes active tasks of
 * all kinds) and keeps that list in step with CClockManager. Row texts are read back from the
 * manager through taskrows, so callers hand over just a task ID, which each row then carries in
 * dwUserData. Changes arrive from the manager's signals and from the task pages. While
 * m_bLoadPending is set the list stays empty and inserts and updates are dropped, until showEvent
 * runs the load. A double click is routed to the page registered with setTaskPage, or leaves as a
 * signal for countdowns.
 */
#include "alarmdesk/ui/pages/CFirstPageDlg.h"

#include <QFrame>
#include <QRandomGenerator>
#include <QResizeEvent>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ui/pages/AnalogClock.h"
#include "alarmdesk/ui/pages/CTaskListPage.h"
#include "alarmdesk/ui/pages/DateTimeSettings.h"
#include "alarmdesk/ui/pages/TaskRows.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/SkinColours.h"
#include "shared/platform/ProgramFolders.h"
#include "shared/web/CADShowHDlg.h"
#include "shared/web/CWeatherHDlg.h"
#include "shared/web/MessageBox.h"
#include "shared/web/ServerAddresses.h"

using velmora::controls::CListCtrlCn;

namespace {

constexpr int kClockWidth = 176;
constexpr int kClockHeight = 150;
constexpr int kLineWidth = 2;
// 176 + 2 * 2 + 2 = 182: the list starts two pixels to the right of the vertical line, which
// covers 178 and 179.
constexpr int kListLeft = kClockWidth + 2 * kLineWidth + 2;

// Drawn on the first tick, shared by every page of the process.
int s_nReloadMinute = -1;

}  // namespace

CFirstPageDlg::CFirstPageDlg(CClockManager& manager, QWidget* parent)
    : QWidget(parent),
      m_manager(manager),
      m_pClock(new AnalogClock(manager.clock(), this)),
      m_pVLine(new QFrame(this)),
      m_pHLine(new QFrame(this)),
      m_pList(new CListCtrlCn(this)),
      m_pAdPanel(new velmora::web::CADShowHDlg(
          QString::fromLatin1(velmora::platform::kAlarmProgram), this)),
      m_pWeather(new velmora::web::CWeatherHDlg(this)),
      m_launcher(velmora::platform::ProgramStarter::launchDetached) {
    m_pClock->setObjectName(QStringLiteral("id1000"));
    m_pHLine->setObjectName(QStringLiteral("id1082"));
    m_pList->setObjectName(QStringLiteral("id1003"));
    m_pAdPanel->setObjectName(QStringLiteral("CADShowHDlg"));
    m_pWeather->setObjectName(QStringLiteral("CWeatherHDlg"));
    // Screen readers name the panels by what they hold, not by their pages.
    m_pAdPanel->setAccessibleName(QStringLiteral("首页推荐"));
    m_pWeather->setAccessibleName(QStringLiteral("天气预报"));
    velmora::controls::applySkinColours(this);

    m_pClock->setGeometry(0, 0, kClockWidth, kClockHeight);
    m_pVLine->setFrameShape(QFrame::VLine);
    m_pVLine->setFrameShadow(QFrame::Sunken);
    m_pHLine->setFrameShape(QFrame::HLine);
    m_pHLine->setFrameShadow(QFrame::Sunken);
    m_pHLine->setGeometry(0, kClockHeight, kClockWidth + kLineWidth, kLineWidth);
    connect(m_pClock, &AnalogClock::doubleClicked, this, &CFirstPageDlg::OpenDateTimeSettings);

    taskrows::insertColumn(*m_pList, 0, QStringLiteral("任务名称"), Qt::AlignLeft, 100);
    taskrows::insertColumn(*m_pList, 1, QStringLiteral("到期时间"), Qt::AlignLeft, 245);
    connect(m_pList, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { OnListDoubleClick(index.row()); });

    // The address stays in the panel's m_strURL because OnTimer navigates to that same string for
    // the nightly reload.
    m_pAdPanel->m_strURL =
        velmora::web::ServerAddresses(QString::fromLatin1(velmora::platform::kAlarmProgram))
            .url(velmora::web::pages::kClockHome);
    m_pAdPanel->Create(this);
    m_pAdPanel->hide();  // shown by the first size change
    m_pWeather->Create(this);
    m_pWeather->show();

    m_adReload.setInterval(kAdReloadMs);
    connect(&m_adReload, &QTimer::timeout, this, [this] { OnTimer(TIMER_AD_RELOAD); });
    m_adReload.start();

    // The manager emits on this thread and waits until the rows are changed.
    connect(&m_manager, &CClockManager::taskCompleted, this,
            [this](int id, int) { RemoveRow(id); });
    connect(&m_manager, &CClockManager::taskPostponed, this, [this](int id, int clockType) {
        // A postponed countdown has run out: it left this list then.
        if (clockType != TaskCodes::kCountDown) {
            UpdateRow(id);
        }
    });
    connect(&m_manager, &CClockManager::taskDue, this, &CFirstPageDlg::onTaskDue);
}

// The child widgets were created with this page as their parent, so Qt deletes them; nothing is
// released by hand.
CFirstPageDlg::~CFirstPageDlg() = default;

// Rebuilds the list from scratch, so repeated calls leave no duplicate rows. Clearing the flag
// lets later inserts and updates through again.
void CFirstPageDlg::LoadAll() {
    m_bLoadPending = false;
    m_pList->DeleteAllItems();
    for (const taskrows::TaskRow& row : taskrows::activeRows(m_manager, 0)) {
        // A countdown that ran out (while the page was not yet filled)
        // stays on its own page only.
        if (!row.ranOut) {
            appendRow(row);
        }
    }
}

void CFirstPageDlg::LoadAllWhenShown() {
    if (isVisible()) {
        LoadAll();
        return;
    }
    // Old rows go at once, so the hidden list holds nothing that could be out of date when the
    // page appears.
    m_pList->DeleteAllItems();
    m_bLoadPending = true;
}

// Appends without looking for an existing row, so the caller passes an ID that is not listed yet;
// UpdateRow is the call that copes with both cases.
void CFirstPageDlg::InsertRow(int id) {
    if (m_bLoadPending) {
        return;
    }
    if (const auto row = taskrows::activeRow(m_manager, id)) {
        appendRow(*row);
    }
}

// The task is fetched before the row is looked up: an ID that is no longer active changes nothing
// here, and taking its row away is left to RemoveRow.
void CFirstPageDlg::UpdateRow(int id) {
    if (m_bLoadPending) {
        return;
    }
    const auto row = taskrows::activeRow(m_manager, id);
    if (!row) {
        return;
    }
    const int item = taskrows::findRow(*m_pList, id);
    if (item < 0) {
        appendRow(*row);
        return;
    }
    m_pList->SetItemText(item, 0, row->kindAndName);
    m_pList->SetItemText(item, 1, row->schedule);
}

// Needs no check for a pending load: the list is empty then, the lookup finds nothing and the call
// does nothing.
void CFirstPageDlg::RemoveRow(int id) {
    const int item = taskrows::findRow(*m_pList, id);
    if (item >= 0) {
        m_pList->DeleteItem(item);
    }
}

void CFirstPageDlg::appendRow(const taskrows::TaskRow& row) {
    const int item = m_pList->InsertItem(m_pList->GetItemCount(), row.kindAndName);
    // The ID stored here is what OnListDoubleClick reads back; row positions shift when a row
    // above is deleted, the ID does not.
    m_pList->GetItemData(item)->dwUserData = quintptr(row.id);
    m_pList->SetItemText(item, 1, row.schedule);
}

void CFirstPageDlg::onTaskDue(int id) {
    // A countdown that ran out stays on its own page only.
    const auto row = taskrows::activeRow(m_manager, id);
    // The clock type comes from the manager's task, as the signal carries just the ID. Due tasks
    // of other kinds keep their row until taskCompleted removes it.
    if (row && row->clockType == TaskCodes::kCountDown) {
        RemoveRow(id);
    }
}

void CFirstPageDlg::setTaskPage(int clockType, CTaskListPage* page) {
    // The array has five slots, so types 0 to 4 are accepted and others are ignored. A slot is a
    // QPointer and turns null when its page is destroyed, which the double click checks for.
    if (clockType >= 0 && clockType < int(m_taskPages.size())) {
        m_taskPages[clockType] = page;
    }
}

void CFirstPageDlg::setSettingsLauncher(velmora::platform::ProgramStarter::Launcher launcher) {
    m_launcher = std::move(launcher);
}

// Resolves the row to an ID and then asks the manager again, so a row whose task has ended in the
// meantime opens no editor.
void CFirstPageDlg::OnListDoubleClick(int nItem) {
    const CListCtrlCn::tagRowData* data = m_pList->GetItemData(nItem);
    if (!data) {
        return;
    }
    const int id = int(data->dwUserData);
    const auto row = taskrows::activeRow(m_manager, id);
    if (!row) {
        return;
    }
    switch (row->clockType) {
        case TaskCodes::kAlarm:
        case TaskCodes::kProgram:
        case TaskCodes::kPowerOff:
            if (CTaskListPage* page = m_taskPages[row->clockType]) {
                // After a saved edit the page calls UpdateRow on its home page, so this list needs
                // no refresh here.
                page->OnModify(id);
            }
            break;
        case TaskCodes::kCountDown:
            // Countdowns have no entry in the page table's route; whoever is connected to this
            // signal opens the editor.
            emit editCountDownRequested(id);
            break;
        default:
            break;
    }
}

void CFirstPageDlg::OpenDateTimeSettings() {
    if (!datetimesettings::open(m_launcher)) {
        velmora::web::MessageBox::inform(this, datetimesettings::failedMessage());
    }
}

// Compares the manager's clock with the chosen minute on each tick. The timer runs at one-minute
// intervals, so the test works on hour and minute and leaves the seconds out.
void CFirstPageDlg::OnTimer(int nIDEvent) {
    if (nIDEvent != TIMER_AD_RELOAD) {
        return;
    }
    if (s_nReloadMinute < 0) {
        // bounded(30) yields 0 to 29. With 17, for example, the panel reloads on a tick between
        // 01:17:00 and 01:17:59. The value is drawn once and then kept, so later nights use the
        // same minute.
        s_nReloadMinute = QRandomGenerator::global()->bounded(30);
    }
    const QTime now = m_manager.clock().now().time();
    if (now.hour() == 1 && now.minute() == s_nReloadMinute) {
        m_pAdPanel->navigate(m_pAdPanel->m_strURL);
    }
}

int CFirstPageDlg::reloadMinute() {
    return s_nReloadMinute;
}

// Runs the postponed load before the base class handles the event, so the rows are there when the
// page appears. Later show events find the flag cleared and keep the list as it is.
void CFirstPageDlg::showEvent(QShowEvent* event) {
    if (m_bLoadPending) {
        LoadAll();
    }
    QWidget::showEvent(event);
}

// Lays out the parts that depend on the page size. At 600 x 400 the list gets 418 x 375 at x =
// 182, the weather strip starts at y = 375, and the ad panel takes the 248 pixels below y = 152.
// The std::max calls keep sizes from going negative while the page is smaller than its fixed
// parts.
void CFirstPageDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int bottom = height() - kBottomGap;
    m_pVLine->setGeometry(kClockWidth + kLineWidth, 0, kLineWidth, height());
    m_pList->setGeometry(kListLeft, 0, std::max(0, width() - kListLeft), std::max(0, bottom));
    m_pWeather->setGeometry(kListLeft, bottom, kWeatherWidth, kWeatherHeight);
    // Fitted under the clock rather than running past the page's bottom.
    const int adTop = kClockHeight + kLineWidth;
    m_pAdPanel->setGeometry(0, adTop, kClockWidth, std::max(0, height() - adTop));
    m_pAdPanel->show();
}
