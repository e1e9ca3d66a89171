/*
 * Implements the list page shared by several task kinds; a Kind supplies the clock type, captions
 * and column widths. The page shows either active tasks, taken from CClockManager, or expired
 * ones, read from the store as a snapshot, and m_bExpired tells which. A click on a row's button
 * leads through OnListClick to an editor or a deletion, and the result is then applied to this
 * list and to the home page. The manager's signals change rows too. As on the home page,
 * m_bLoadPending holds back inserts and updates until the page is first shown.
 */
#include "alarmdesk/ui/pages/CTaskListPage.h"

#include <QRadioButton>
#include <QResizeEvent>
#include <memory>

#include "alarmdesk/engine/CClockApp.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/ui/pages/CFirstPageDlg.h"
#include "alarmdesk/ui/pages/TaskRows.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/SkinColours.h"
#include "shared/web/MessageBox.h"

using velmora::controls::CButtonEx;
using velmora::controls::CListCtrlCn;
using velmora::web::MessageBox;

namespace {

// These values serve both as the positions given to insertColumn and as the cell indexes when rows
// are written, so the two have to stay in step.
enum Column { kColName = 0, kColSchedule = 1, kColThird = 2, kColButtons = 3 };
const QColor kButtonRed(255, 0, 0);

// The captions have a double role: they label the buttons and, in OnListClick, identify the one
// clicked. Taking both from the same function keeps them equal.
QString modifyCaption() {
    return QStringLiteral("修改");
}
QString restoreCaption() {
    return QStringLiteral("修改并还原");
}
QString deleteCaption() {
    return QStringLiteral("删除");
}

// Why the store refused a write, in the user's words.
QString writeFailureReason(const QString& error) {
    // Matches on words in the lower-cased database message: "database is locked", for example,
    // gives the text about another program using the file. A message with none of these words is
    // shown unchanged.
    const QString lower = error.toLower();
    if (lower.contains(u"readonly") || lower.contains(u"read-only")) {
        return QStringLiteral("数据文件现在是只读的");
    }
    if (lower.contains(u"locked") || lower.contains(u"busy")) {
        return QStringLiteral("数据文件正被其他程序占用");
    }
    return error;
}

}  // namespace

// The bar separates the buttons within the one cell that appendRow marks as a button list.
QString CTaskListPage::activeButtons() {
    return modifyCaption() + u'|' + deleteCaption();
}

QString CTaskListPage::expiredButtons() {
    return restoreCaption() + u'|' + deleteCaption();
}

QString CTaskListPage::deleteFailedMessage() {
    return QStringLiteral("删除失败！");
}

CTaskListPage::CTaskListPage(const Kind& kind, CClockManager& manager, CFirstPageDlg* home,
                             TaskEditorOpener* editors, QWidget* parent)
    : QWidget(parent),
      m_kind(kind),
      m_manager(manager),
      m_pHome(home),
      m_pEditors(editors),
      m_pList(new CListCtrlCn(this)),
      m_pAdd(new CButtonEx(QString::fromUtf16(kind.addCaption), this)),
      m_pActive(new QRadioButton(QStringLiteral("有效任务"), this)),
      m_pExpired(new QRadioButton(QStringLiteral("过期任务"), this)) {
    m_pList->setObjectName(QStringLiteral("id1003"));
    m_pAdd->setObjectName(QStringLiteral("id1004"));
    m_pActive->setObjectName(QStringLiteral("id1007"));
    m_pExpired->setObjectName(QStringLiteral("id1008"));
    velmora::controls::applySkinColours(this);

    m_pActive->setGeometry(12, 10, 90, 22);
    m_pExpired->setGeometry(110, 10, 90, 22);
    m_pActive->setChecked(true);
    m_pAdd->setGeometry(480, 7, 100, 28);
    m_pList->setGeometry(0, kListTop, width(), height() - kListTop);

    taskrows::insertColumn(*m_pList, kColName, QStringLiteral("任务名称"), Qt::AlignHCenter, 80);
    taskrows::insertColumn(*m_pList, kColSchedule, QStringLiteral("到期时间"), Qt::AlignLeft,
                           kind.scheduleWidth);
    taskrows::insertColumn(*m_pList, kColThird, QString::fromUtf16(kind.thirdCaption),
                           kind.thirdAlignment, kind.thirdWidth);
    taskrows::insertColumn(*m_pList, kColButtons, QStringLiteral("操作"), Qt::AlignHCenter, 100);

    connect(m_pAdd, &QPushButton::clicked, this, &CTaskListPage::OnAdd);
    // The radio buttons are connected by clicked, which setChecked does not emit. The setChecked
    // calls inside the load methods therefore do not start another load.
    connect(m_pActive, &QRadioButton::clicked, this, &CTaskListPage::LoadActive);
    connect(m_pExpired, &QRadioButton::clicked, this, &CTaskListPage::LoadExpired);
    connect(m_pList, &CListCtrlCn::rowClicked, this, &CTaskListPage::OnListClick);
    // The manager emits on this thread and waits until the rows are changed.
    connect(&m_manager, &CClockManager::taskCompleted, this, &CTaskListPage::onTaskCompleted);
    connect(&m_manager, &CClockManager::taskPostponed, this, &CTaskListPage::onTaskPostponed);
    // Registering lets the home page send a double click on one of its rows to this page's
    // OnModify.
    if (m_pHome) {
        m_pHome->setTaskPage(kind.clockType, this);
    }
}

CTaskListPage::~CTaskListPage() = default;

// Switches the page to the active list and empties it without filling it, which serves both the
// immediate and the postponed load.
void CTaskListPage::showActiveMode() {
    m_bExpired = false;
    m_pActive->setChecked(true);
    m_pAdd->show();
    m_pList->DeleteAllItems();
}

void CTaskListPage::LoadActive() {
    m_bLoadPending = false;
    showActiveMode();
    for (const taskrows::TaskRow& row : taskrows::activeRows(m_manager, m_kind.clockType)) {
        appendRow(row, false);
    }
}

void CTaskListPage::LoadActiveWhenShown() {
    if (isVisible()) {
        LoadActive();
        return;
    }
    showActiveMode();
    m_bLoadPending = true;
}

void CTaskListPage::LoadExpired() {
    // Drops a postponed load of the active tasks; otherwise the next show event would replace the
    // expired list with them.
    m_bLoadPending = false;
    m_bExpired = true;
    m_pExpired->setChecked(true);
    // New tasks are active ones and would not belong in this list, so adding is unavailable until
    // showActiveMode brings the button back.
    m_pAdd->hide();
    m_pList->DeleteAllItems();
    RecordSet rs = m_manager.store().OpenDoneClocks(m_kind.clockType);
    // The old rows are already gone at this point, so a failed opening leaves an empty list behind
    // the message.
    if (!rs.isOpen()) {
        MessageBox::inform(this, QStringLiteral("无法打开数据库"));
        return;
    }
    try {
        for (; !rs.atEnd(); rs.moveNext()) {
            // A copy that only reads: it reports to no manager.
            const std::unique_ptr<CBaseClock> task =
                m_kind.clockType == TaskCodes::kProgram
                    ? std::make_unique<CClockApp>(m_manager.clock(), nullptr)
                    : std::make_unique<CBaseClock>(m_manager.clock(), nullptr);
            // The task object lives for one record, so no field of an earlier record can show up
            // in a later row.
            task->LoadFromRecord(rs);
            appendRow(taskrows::rowOf(*task), true);
        }
    } catch (const DatabaseError& error) {
        // The rows read so far stay listed.
        MessageBox::inform(this, QStringLiteral("读取过期任务时出错，列表中只有已读出的任务。\r\n"
                                                "错误原因：") +
                                     error.description());
    }
}

// Does not look for an existing row, so it is meant for a task that is not listed yet. An ID that
// is not active adds nothing.
void CTaskListPage::InsertRow(int id) {
    if (m_bLoadPending) {
        return;
    }
    if (const auto row = taskrows::activeRow(m_manager, id)) {
        appendRow(*row, false);
    }
}

// Rewrites the row in place, or appends it when the task has none. If the manager no longer has
// the task active, the row is left for RemoveRow.
void CTaskListPage::UpdateRow(int id) {
    if (m_bLoadPending) {
        return;
    }
    const auto row = taskrows::activeRow(m_manager, id);
    if (!row) {
        return;
    }
    const int item = taskrows::findRow(*m_pList, id);
    if (item < 0) {
        appendRow(*row, false);
        return;
    }
    writeColumns(item, *row);
}

// Works for active and expired rows alike, and does nothing for an ID that is not listed.
void CTaskListPage::RemoveRow(int id) {
    const int item = taskrows::findRow(*m_pList, id);
    if (item >= 0) {
        m_pList->DeleteItem(item);
    }
}

// `expired` decides which captions the row gets and thereby what its first button does: modify for
// an active task, modify and restore for an expired one.
void CTaskListPage::appendRow(const taskrows::TaskRow& row, bool expired) {
    const int item = m_pList->InsertItem(m_pList->GetItemCount(), row.name);
    m_pList->GetItemData(item)->dwUserData = quintptr(row.id);
    m_pList->SetItemText(item, kColSchedule, row.schedule);
    m_pList->SetItemText(item, kColThird, m_kind.programColumn ? row.program : row.added);
    m_pList->SetItemText(item, kColButtons, expired ? expiredButtons() : activeButtons());
    m_pList->SetCellType(item, kColButtons, velmora::controls::kCellButtonList, kButtonRed);
}

// Writes the cells that an edit can change. The creation time stays as it was, so the third column
// is rewritten only where it shows the program; the button cell is left alone too.
void CTaskListPage::writeColumns(int item, const taskrows::TaskRow& row) {
    m_pList->SetItemText(item, kColName, row.name);
    m_pList->SetItemText(item, kColSchedule, row.schedule);
    if (m_kind.programColumn) {
        m_pList->SetItemText(item, kColThird, row.program);
    }
}

void CTaskListPage::OnListClick(int nItem) {
    const CListCtrlCn::tagRowData* data = m_pList->GetItemData(nItem);
    if (!data) {
        return;
    }
    // The ID is copied out before any handler runs, because OnRestore and OnDelete can remove the
    // row that `data` points to.
    const int id = int(data->dwUserData);
    const QString caption = m_pList->GetClickedButton().strText;
    // Whole captions are compared, which matters because the restore caption begins with the
    // modify caption.
    if (caption == modifyCaption()) {
        OnModify(id);
    } else if (caption == restoreCaption()) {
        OnRestore(id);
    } else if (caption == deleteCaption()) {
        OnDelete(id);
    }
}

// Returns the ID of the saved task, or nothing when no task was saved or no editor opener was
// given; callers then leave both lists unchanged.
std::optional<int> CTaskListPage::runEditor(TaskEditorOpener::Mode mode, int id) {
    if (!m_pEditors) {
        return std::nullopt;
    }
    return m_pEditors->EditTask(this, m_kind.clockType, mode, id);
}

void CTaskListPage::OnAdd() {
    // The -1 fills the ID parameter, since a new task has none before it is saved.
    if (const std::optional<int> id = runEditor(TaskEditorOpener::Mode::Add, -1)) {
        InsertRow(*id);
        if (m_pHome) {
            m_pHome->InsertRow(*id);
        }
    }
}

// Reached from this page's button and from a double click on the home page. The home list is
// updated even when this page still waits for its first load and its own UpdateRow does nothing.
void CTaskListPage::OnModify(int id) {
    if (const std::optional<int> saved = runEditor(TaskEditorOpener::Mode::Modify, id)) {
        UpdateRow(*saved);
        if (m_pHome) {
            m_pHome->UpdateRow(*saved);
        }
    }
}

void CTaskListPage::OnRestore(int id) {
    if (const std::optional<int> saved = runEditor(TaskEditorOpener::Mode::Restore, id)) {
        // The old ID leaves the expired list while the home page receives the saved one. This
        // page's active list needs no insertion, as LoadActive rebuilds it when the user switches
        // back.
        RemoveRow(id);
        if (m_pHome) {
            m_pHome->InsertRow(*saved);
        }
    }
}

void CTaskListPage::OnDelete(int id) {
    if (!MessageBox::ask(this, QStringLiteral("确认删除？"), QStringLiteral("提示"))) {
        return;
    }
    // The row goes first: while the database refuses, the task stays scheduled
    // and listed, as it is stored.
    if (!m_manager.DeleteTask(id)) {
        // The reason is read from the store right after the refusal, and the row stays in both
        // lists.
        MessageBox::inform(this, deleteFailedMessage() + QStringLiteral("\r\n错误原因：") +
                                     writeFailureReason(m_manager.store().lastError()));
        return;
    }
    RemoveRow(id);
    if (m_pHome) {
        m_pHome->RemoveRow(id);
    }
}

void CTaskListPage::onTaskCompleted(int id, int clockType) {
    // The signal reports tasks of all kinds, so those of other pages are filtered out by clock
    // type.
    if (clockType == m_kind.clockType) {
        RemoveRow(id);
    }
}

void CTaskListPage::onTaskPostponed(int id, int clockType) {
    // The expired list is a snapshot: an active task never joins it.
    if (clockType == m_kind.clockType && !m_bExpired) {
        UpdateRow(id);
    }
}

void CTaskListPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // On a page lower than kListTop the list height becomes 0 instead of negative.
    m_pList->setGeometry(0, kListTop, width(), std::max(0, height() - kListTop));
}

// Carries out the load postponed by LoadActiveWhenShown. LoadActive clears the flag, so showing
// the page again keeps the current list, including an expired one.
void CTaskListPage::showEvent(QShowEvent* event) {
    if (m_bLoadPending) {
        LoadActive();
    }
    QWidget::showEvent(event);
}
