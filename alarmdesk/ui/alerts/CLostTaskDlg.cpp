/*
 * Lists tasks that were missed and lets the user mark them as read, one by one or all together.
 * Rows come from two lists of the manager: lost tasks, which are deleted from the store when read,
 * and missed occurrences of repeating tasks, where just the reminder is removed. Each row's user
 * data tells the two apart, and the caption in the action column is the row's read state. Rows are
 * appended and stay after being read, so the sets of listed ids and serials keep a later fill from
 * adding them again.
 */
#include "alarmdesk/ui/alerts/CLostTaskDlg.h"

#include <algorithm>

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/web/MessageBox.h"

using velmora::controls::CButtonEx;
using velmora::controls::CListCtrlCn;

namespace {

const QColor kUnreadColour(255, 0, 0);
const QColor kReadColour(25, 128, 255);
// The list keeps a cell's text 6 pixels from the left edge and 2 from the
// right; two more spare the last character from rounding.
constexpr int kCellMargins = 6 + 2 + 2;

}  // namespace

CLostTaskDlg::CLostTaskDlg(CClockManager& manager)
    : ClxDialog(nullptr),
      m_manager(&manager),
      m_pList(new CListCtrlCn(this)),
      m_pAllRead(new CButtonEx(QStringLiteral("全部已读"), this)),
      m_pLater(new CButtonEx(QStringLiteral("下次提醒"), this)) {
    // Closing deletes the dialog, so it has to be created with new, as ShowIfAny does.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setWindowTitle(QStringLiteral("错过的任务"));
    m_pList->setObjectName(QStringLiteral("id1003"));
    m_pList->setAccessibleName(QStringLiteral("错过的任务列表"));
    m_pAllRead->setObjectName(QStringLiteral("id1053"));
    m_pLater->setObjectName(QStringLiteral("id1"));
    // Enter goes to the "later" button, so that a stray key press does not mark everything as read
    // and delete tasks.
    m_pAllRead->setAutoDefault(false);
    m_pLater->setDefault(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pAllRead);
    buttons->addWidget(m_pLater);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addLayout(buttons);
    // The classic 406 x 229 dialog units at 1.5 x 1.625 pixels each.
    resize(610, 372);

    connect(m_pList, &CListCtrlCn::rowClicked, this, &CLostTaskDlg::OnListClick);
    connect(m_pAllRead, &CButtonEx::clicked, this, &CLostTaskDlg::OnAllRead);
    connect(m_pLater, &CButtonEx::clicked, this, &CLostTaskDlg::close);

    m_pList->InsertColumn(kColumnKind, QStringLiteral("任务类型"), Qt::AlignHCenter, 100);
    m_pList->InsertColumn(kColumnName, QStringLiteral("任务名称"), Qt::AlignLeft, 180);
    m_pList->InsertColumn(kColumnDue, QStringLiteral("到期时间"), Qt::AlignHCenter, 150);
    m_pList->InsertColumn(kColumnAction, QStringLiteral("操作"), Qt::AlignHCenter, 100);
    // The columns must exist before rows are filled in. The signal sent by this first fill comes
    // before a caller can connect, so the initial number has to be read from unreadCount().
    FillList();
}

CLostTaskDlg::~CLostTaskDlg() = default;

CLostTaskDlg* CLostTaskDlg::ShowIfAny(CClockManager& manager,
                                      const std::function<QPoint(const QSize&)>& place) {
    // With nothing missed no window is made and the caller gets null. Otherwise the returned
    // dialog deletes itself on closing, so the caller must not delete it or use the pointer after
    // that.
    if (manager.LostTasks().empty() && manager.MissedOccurrences().empty()) {
        return nullptr;
    }
    auto* dialog = new CLostTaskDlg(manager);
    // The constructor has already set the size, so the place can be worked out and applied before
    // the window appears.
    if (place) {
        dialog->move(place(dialog->size()));
    }
    dialog->show();
    return dialog;
}

QString CLostTaskDlg::markReadCaption() {
    return QStringLiteral("设为已读");
}

QString CLostTaskDlg::readText() {
    return QStringLiteral("已读");
}

QString CLostTaskDlg::failureMessage() {
    return QStringLiteral("改变状态失败，请重试！");
}

void CLostTaskDlg::FillList() {
    const auto addRow = [this](const QString& kind, quintptr data, const QString& name,
                               const QString& due) {
        const int nItem = m_pList->GetItemCount();
        m_pList->InsertItem(nItem, kind);
        // For a lost task this is its id; for a missed occurrence it is the address of its serial
        // in m_occurrenceRows.
        m_pList->GetItemData(nItem)->dwUserData = data;
        m_pList->SetItemText(nItem, kColumnName, name);
        m_pList->SetItemText(nItem, kColumnDue, due);
        m_pList->SetItemText(nItem, kColumnAction, markReadCaption());
        m_pList->SetCellType(nItem, kColumnAction, velmora::controls::kCellButtonList,
                             kUnreadColour);
    };
    for (const auto& task : m_manager->LostTasks()) {
        if (m_listedTasks.contains(task->id())) {
            continue;
        }
        m_listedTasks.insert(task->id());
        addRow(task->KindName(), quintptr(task->id()), task->name(),
               TaskCodes::roundTypeName(task->roundType()) + task->GetDescription());
    }
    for (const CClockManager::MissedOccurrence& entry : m_manager->MissedOccurrences()) {
        if (m_listedOccurrences.contains(entry.serial)) {
            continue;
        }
        m_listedOccurrences.insert(entry.serial);
        // The row keeps the address of this element, so m_occurrenceRows must not move or drop its
        // elements while the list has rows.
        m_occurrenceRows.push_back(entry.serial);
        addRow(entry.kindName, quintptr(&m_occurrenceRows.back()), entry.name, entry.schedule);
    }
    widenToFit(kColumnDue);
    emit unreadCountChanged();
}

void CLostTaskDlg::AddNewRows() {
    if (m_manager) {
        FillList();
    }
}

// Tells the two kinds of row apart by comparing the user data with the address of each stored
// serial. The data is never dereferenced, as it may be a plain task id; null means a lost task or
// a row without data.
const quint64* CLostTaskDlg::occurrenceOf(int nItem) const {
    const CListCtrlCn::tagRowData* row = m_pList->GetItemData(nItem);
    if (!row) {
        return nullptr;
    }
    for (const quint64& serial : m_occurrenceRows) {
        if (quintptr(&serial) == row->dwUserData) {
            return &serial;
        }
    }
    return nullptr;
}

void CLostTaskDlg::widenToFit(int nCol) {
    // The widths are those of the classic 6-pixel font; a wider font would cut
    // the due moment short.
    const QFontMetrics metrics(m_pList->cellFont());
    // Starting from the present width means the column can grow but not shrink: a text of 190
    // pixels needs 200 and widens a column of 150, while one of 120 changes nothing.
    int width = m_pList->columnWidth(nCol);
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
        width = std::max(
            width, metrics.horizontalAdvance(m_pList->GetItemText(nItem, nCol)) + kCellMargins);
    }
    m_pList->setColumnWidth(nCol, width);
}

bool CLostTaskDlg::MarkRead(int nItem) {
    const CListCtrlCn::tagRowData* row = m_pList->GetItemData(nItem);
    if (!row || !m_manager) {
        return false;
    }
    // The serial lies in the dialog's own m_occurrenceRows, so it stays valid while the manager
    // drops its entry.
    if (const quint64* serial = occurrenceOf(nItem)) {
        // Only the reminder goes: the repeating task keeps its row.
        m_manager->RemoveMissedOccurrence(*serial);
    } else {
        const int id = int(row->dwUserData);
        // The store comes first: if the deletion fails, the manager's list and the row stay as
        // they were and the row can be tried again.
        if (!m_manager->store().DeleteClock(id)) {
            return false;
        }
        m_manager->RemoveLostById(id);
    }
    // Changing this caption is what makes the row count as read in unreadCount().
    m_pList->SetItemText(nItem, kColumnAction, readText());
    m_pList->SetCellType(nItem, kColumnAction, velmora::controls::kCellText, kReadColour);
    emit unreadCountChanged();
    return true;
}

int CLostTaskDlg::unreadCount() const {
    int unread = 0;
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
        unread += m_pList->GetItemText(nItem, kColumnAction) == markReadCaption() ? 1 : 0;
    }
    return unread;
}

void CLostTaskDlg::OnListClick(int nItem) {
    // Goes on only when the clicked button still bears the unread caption; a negative index means
    // no row.
    if (nItem < 0 || m_pList->GetClickedButton().strText != markReadCaption()) {
        return;
    }
    if (!MarkRead(nItem)) {
        velmora::web::MessageBox::inform(this, failureMessage());
    }
}

void CLostTaskDlg::OnAllRead() {
    for (int nItem = 0; nItem < m_pList->GetItemCount(); ++nItem) {
        // Marking changes a row in place and removes none, so the indexes stay valid throughout
        // the loop.
        MarkRead(nItem);
    }
    close();
}
