/*
 * Shows the stored notes as numbered rows and passes adding and editing to a TaskEditorOpener,
 * while deleting is done here through ClockStore. The editor returns just the ID of the saved
 * note; showStoredNote then reads that note from the store, so a row shows what was stored. Each
 * row carries the note's ID in dwUserData, and idOfRow and rowOf translate between positions and
 * IDs. The visible number is plain text that follows the position, so a deletion has to be
 * followed by renumber.
 */
#include "alarmdesk/ui/pages/CNoteDlg.h"

#include <QGroupBox>
#include <QResizeEvent>

#include "alarmdesk/store/ClockStore.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"
#include "alarmdesk/ui/editors/TaskEditorOpener.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/SkinColours.h"
#include "shared/platform/Gb18030.h"
#include "shared/web/MessageBox.h"

using velmora::controls::CButtonEx;
using velmora::controls::CListCtrlCn;
using velmora::web::MessageBox;

namespace {

const QColor kNoteActionRed(255, 0, 0);
constexpr int kNoteListTop = 50;
// A character takes at most two UTF-16 units and at least one byte, so this
// many units hold more than the preview's bytes.
constexpr int kPreviewUnits = 2 * CNoteDlg::kPreviewBytes;

QString columnText(const RecordSet& record, const char* column) {
    return StoredValue::toText(record.value(QString::fromLatin1(column)));
}

}  // namespace

CNoteDlg::CNoteDlg(ClockStore& store, QWidget* parent)
    : QWidget(parent),
      m_store(store),
      m_pGroup(new QGroupBox(QStringLiteral("记事本"), this)),
      m_pAdd(new CButtonEx(QStringLiteral("添加记事本"), m_pGroup)),
      m_pList(new CListCtrlCn(this)) {
    setObjectName(QStringLiteral("CNoteDlg"));
    velmora::controls::applySkinColours(this);
    m_pAdd->setObjectName(QStringLiteral("id1025"));
    m_pAdd->setGeometry(12, 16, 96, 24);
    m_pList->setObjectName(QStringLiteral("id1003"));
    m_pList->InsertColumn(kColumnNumber, QStringLiteral("编号"), Qt::AlignHCenter, 80);
    // Wider than the classic 225 pixels: the header's large font needs it for
    // the whole heading.
    m_pList->InsertColumn(kColumnText, QStringLiteral("记事内容(双击查看或编辑)"), Qt::AlignLeft,
                          260);
    m_pList->InsertColumn(kColumnTime, QStringLiteral("修改时间"), Qt::AlignHCenter, 130);
    m_pList->InsertColumn(kColumnAction, QStringLiteral("操作"), Qt::AlignHCenter, 100);

    connect(m_pAdd, &CButtonEx::clicked, this, &CNoteDlg::OnAdd);
    connect(m_pList, &CListCtrlCn::rowClicked, this, &CNoteDlg::OnListClick);
    connect(m_pList, &CListCtrlCn::doubleClicked, this,
            [this](const QModelIndex& index) { OnOpen(index.isValid() ? index.row() : -1); });
}

CNoteDlg::~CNoteDlg() = default;

// Cuts by GB18030 bytes, not characters. Fifteen ASCII letters come back whole; sixteen become the
// first fifteen and "...". Eight Chinese characters of two bytes each make 16 bytes, so the
// 15-byte prefix holds seven of them.
QString CNoteDlg::Preview(const QString& text) {
    // Only the beginning is converted, so a note of any length costs the same.
    const bool whole = text.size() <= kPreviewUnits;
    // Cutting at 32 units can split a surrogate pair, but only at the very end. The 31 units
    // before it already hold at least 16 characters, so the 15-byte prefix never reaches the
    // split.
    const QByteArray bytes = velmora::platform::toGb18030(whole ? text : text.left(kPreviewUnits));
    if (whole && bytes.size() < kPreviewBytes) {
        return text;
    }
    return velmora::platform::fromGb18030(
               velmora::platform::gb18030Prefix(bytes, kPreviewBytes - 1)) +
           QStringLiteral("...");
}

QString CNoteDlg::deleteFailedMessage() {
    return QStringLiteral("删除失败！");
}

void CNoteDlg::LoadNotes() {
    m_pList->DeleteAllItems();
    try {
        // Both reading a value and moving on lie inside the try block, so the first failing record
        // ends the load. A set that did not open skips the loop and leaves the list empty.
        for (RecordSet notes = m_store.OpenNotes(); notes.isOpen() && !notes.atEnd();
             notes.moveNext()) {
            InsertRow(
                StoredValue::toInt32(notes.value(QStringLiteral("ID"))),
                columnText(notes, "content"),
                StoredValue::toWallTime(notes.value(QStringLiteral("lastEditDate"))).toText());
        }
    } catch (const DatabaseError&) {
        // The notes cannot be read: the rows read so far stay, without a message.
    }
}

// The caller makes sure that `id` has no row yet. The number is the count before the insertion
// plus one: with three rows present, the new one lands at index 3 and reads "4".
void CNoteDlg::InsertRow(int id, const QString& text, const QString& timeText) {
    const int row =
        m_pList->InsertItem(m_pList->GetItemCount(), QString::number(m_pList->GetItemCount() + 1));
    m_pList->GetItemData(row)->dwUserData = quintptr(id);
    m_pList->SetItemText(row, kColumnText, Preview(text));
    m_pList->SetItemText(row, kColumnTime, timeText);
    // OnListClick compares the clicked caption with these two words, so a change here has to be
    // made there as well.
    m_pList->SetItemText(row, kColumnAction, QStringLiteral("修改|删除"));
    m_pList->SetCellType(row, kColumnAction, velmora::controls::kCellButtonList, kNoteActionRed);
}

// The row keeps its place and number although its change time is new; the store's order is taken
// up again by the next LoadNotes.
void CNoteDlg::UpdateRow(int id, const QString& text, const QString& timeText) {
    const int row = rowOf(id);
    if (row < 0) {
        return;
    }
    m_pList->SetItemText(row, kColumnText, Preview(text));
    m_pList->SetItemText(row, kColumnTime, timeText);
}

// The store is asked first, so a refused deletion leaves the row alone. A note without a row still
// counts as deleted and gives true.
bool CNoteDlg::DeleteNote(int id) {
    if (!m_store.DeleteNote(id)) {
        MessageBox::inform(this,
                           deleteFailedMessage() + QStringLiteral("\n") + m_store.lastError());
        return false;
    }
    const int row = rowOf(id);
    if (row >= 0) {
        m_pList->DeleteItem(row);
        renumber();
    }
    return true;
}

// Closes the gap left by a deletion: when the second of four rows goes, "1", "3", "4" become "1",
// "2", "3". Cells that already hold the right number are not written again.
void CNoteDlg::renumber() {
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        const QString number = QString::number(row + 1);
        if (m_pList->GetItemText(row, kColumnNumber) != number) {
            m_pList->SetItemText(row, kColumnNumber, number);
        }
    }
}

void CNoteDlg::OnAdd() {
    if (!m_opener) {
        return;
    }
    // An empty ID asks for a new note; an empty result means that there is no stored note to show.
    if (const std::optional<int> id = m_opener->EditNote(this, std::nullopt)) {
        showStoredNote(*id, true);
    }
}

void CNoteDlg::OnOpen(int nItem) {
    const std::optional<int> id = idOfRow(nItem);
    if (!id || !m_opener) {
        return;
    }
    if (const std::optional<int> saved = m_opener->EditNote(this, id)) {
        // When the editor hands back another ID than the one opened, the note has no row yet and
        // is appended; with the same ID the existing row is rewritten.
        showStoredNote(*saved, saved != id);
    }
}

// The row gives the note and the caption of the clicked button gives the action. A click with any
// other caption does nothing, and deletion waits for the user's confirmation.
void CNoteDlg::OnListClick(int nItem) {
    const std::optional<int> id = idOfRow(nItem);
    if (!id) {
        return;
    }
    const QString caption = m_pList->GetClickedButton().strText;
    if (caption == u"修改") {
        OnOpen(nItem);
    } else if (caption == u"删除" &&
               MessageBox::ask(this, QStringLiteral("确认删除？"), QStringLiteral("提示"))) {
        DeleteNote(*id);
    }
}

void CNoteDlg::showStoredNote(int id, bool added) {
    QString text;
    QString timeText;
    // Both texts are collected before the list is touched, so a failed read leaves no half-written
    // row.
    try {
        RecordSet note = m_store.OpenNoteById(id, ClockStore::Access::ReadOnly);
        if (!note.isOpen() || note.isEmpty()) {
            return;  // gone again; the editor has said what it could
        }
        text = columnText(note, "content");
        timeText = StoredValue::toWallTime(note.value(QStringLiteral("lastEditDate"))).toText();
    } catch (const DatabaseError&) {
        return;
    }
    if (added) {
        InsertRow(id, text, timeText);
    } else {
        UpdateRow(id, text, timeText);
    }
}

// Relies on GetItemData giving null for a row that does not exist, such as -1.
std::optional<int> CNoteDlg::idOfRow(int nItem) const {
    const auto* data = m_pList->GetItemData(nItem);
    return data ? std::optional(int(data->dwUserData)) : std::nullopt;
}

// Searches from the top, since positions change with each deletion and no index by ID is kept.
int CNoteDlg::rowOf(int id) const {
    for (int row = 0; row < m_pList->GetItemCount(); ++row) {
        if (idOfRow(row) == id) {
            return row;
        }
    }
    return -1;
}

// The group box ends at y = 46, four pixels above the list, which takes the remaining height: 250
// pixels on a page 300 high.
void CNoteDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_pGroup->setGeometry(4, 0, std::max(0, width() - 8), kNoteListTop - 4);
    m_pList->setGeometry(0, kNoteListTop, width(), std::max(0, height() - kNoteListTop));
}
