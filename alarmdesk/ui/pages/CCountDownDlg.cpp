/*
 * Keeps a list of countdowns in step with the manager's task objects and lets the user start, edit
 * and delete them. New and edited countdowns are stored first, then the row is filled from the
 * task object, and last a signal tells other pages. Refreshes start on the scheduler's thread,
 * which merely collects IDs; a posted call on the page's thread then writes the rows. Task objects
 * are read under the manager's list lock. While a load is pending the list stays empty, and the
 * first showing fills it.
 */
#include "alarmdesk/ui/pages/CCountDownDlg.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QResizeEvent>

#include <mutex>
#include <vector>

#include "alarmdesk/engine/CClockCountDown.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/SpanText.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/ui/editors/CountDownRows.h"
#include "alarmdesk/ui/editors/TaskEditorOpener.h"
#include "shared/controls/CButtonEx.h"
#include "shared/controls/CListCtrlCn.h"
#include "shared/controls/SkinColours.h"
#include "shared/platform/ThreadHandOff.h"
#include "shared/web/MessageBox.h"

using velmora::controls::CButtonEx;
using velmora::controls::CListCtrlCn;
using velmora::web::MessageBox;

namespace {

const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);
constexpr int kCountdownListTop = 40;
// Typed numbers beyond this are taken as this: far past any storable end, and
// small enough that the sum of the four boxes cannot overflow.
constexpr qint64 kNumberCap = 1'000'000'000'000;

// The bar separates the two buttons of the cell. OnListClick() compares the clicked button's text
// with these words, so both places must change together.
QString actionCaptions() {
    return QStringLiteral("修改|删除");
}

// What C's atoi reads: blanks, a sign, the leading digits; 0 when none.
qint64 leadingNumber(const QString& text) {
    // " -12x" gives -12, "1.5" gives 1 and "abc" gives 0.
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace()) {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'-' || text.at(i) == u'+')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    qint64 value = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        // Capped at each digit, so the next multiplication by ten stays far inside 64 bits however
        // many digits were typed.
        value = std::min(kNumberCap, value * 10 + (text.at(i).unicode() - u'0'));
    }
    return negative ? -value : value;
}

// The box is editable, so its text may be anything and not just one of `entries`.
QComboBox* makeBox(QWidget* parent, int id, const QStringList& entries) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("id%1").arg(id));
    box->setEditable(true);
    box->addItems(entries);
    box->setCurrentIndex(0);
    return box;
}

QLabel* makeLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->adjustSize();
    return label;
}

}  // namespace

// Copies of a countdown's cell texts, taken under the list lock so that the cells can be written
// without holding on to the task object.
struct CCountDownDlg::RowTexts {
    QString name;
    QString due;
    QString remain;
    QString total;
    bool expired = false;
};

CCountDownDlg::CCountDownDlg(CClockManager& manager, QWidget* parent)
    : QWidget(parent), m_manager(manager), m_pList(new CListCtrlCn(this)) {
    setObjectName(QStringLiteral("CCountDownDlg"));
    velmora::controls::applySkinColours(this);
    createQuickBar();

    m_pList->setObjectName(QStringLiteral("id1003"));
    m_pList->InsertColumn(kColumnTitle, QStringLiteral("标题"), Qt::AlignLeft, 80);
    m_pList->InsertColumn(kColumnDue, QStringLiteral("到期时间"), Qt::AlignHCenter, 130);
    m_pList->InsertColumn(kColumnRemain, QStringLiteral("剩余时间"), Qt::AlignHCenter, 120);
    m_pList->InsertColumn(kColumnTotal, QStringLiteral("总时长"), Qt::AlignHCenter, 125);
    m_pList->InsertColumn(kColumnAction, QStringLiteral("操作"), Qt::AlignHCenter, 80);
    connect(m_pList, &CListCtrlCn::rowClicked, this, &CCountDownDlg::OnListClick);

    // The scheduler reports from its own thread with the task list locked: the
    // report only notes the ID there (no widget, no task list), and the rows of
    // one pass are shown together by one queued call.
    connect(&m_manager, &CClockManager::countdownRefreshed, this,
            &CCountDownDlg::onCountdownRefreshed, Qt::DirectConnection);
    // A snoozed countdown has a new end.
    connect(&m_manager, &CClockManager::taskPostponed, this, [this](int id, int clockType) {
        // Other task types share this signal. A countdown without a row is left alone, which also
        // covers the time before the first load.
        if (clockType == TaskCodes::kCountDown && rowOf(id) >= 0) {
            UpdateRow(id);
        }
    });
}

CCountDownDlg::~CCountDownDlg() = default;

QString CCountDownDlg::tooShortMessage() {
    return QStringLiteral("时间不能小于1秒!");
}

QString CCountDownDlg::outOfRangeMessage() {
    return QStringLiteral("到期时间超出范围!");
}

QString CCountDownDlg::rowGoneMessage() {
    return QStringLiteral("修改失败！记录不存在或已被删除！");
}

QString CCountDownDlg::deleteFailedMessage() {
    return QStringLiteral("删除失败！");
}

void CCountDownDlg::createQuickBar() {
    constexpr int kTop = 8;
    constexpr int kHeight = 24;
    constexpr int kGap = 4;
    int x = 8;
    // Puts widgets side by side by moving `x` on: the 40-wide label at 8 is followed by the title
    // box at 8 + 40 + 4 = 52.
    auto place = [&](QWidget* widget, int width) {
        widget->setGeometry(x, kTop, width, kHeight);
        x += width + kGap;
    };
    place(makeLabel(this, QStringLiteral("标题：")), 40);

    m_pTitle = new QLineEdit(this);
    m_pTitle->setObjectName(QStringLiteral("id1006"));
    place(m_pTitle, 100);

    m_pMarker = new QLabel(QStringLiteral("*"), this);
    m_pMarker->setObjectName(QStringLiteral("id1075"));
    m_pMarker->setStyleSheet(QStringLiteral("color: rgb(255, 0, 0); background: transparent;"));
    m_pMarker->hide();
    // The hidden marker takes up its place all the same, so nothing shifts when it appears.
    place(m_pMarker, 8);

    m_pDays = makeBox(this, 1018,
                      {QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("7"),
                       QStringLiteral("10"), QStringLiteral("15"), QStringLiteral("30"),
                       QStringLiteral("90"), QStringLiteral("120"), QStringLiteral("365")});
    QStringList hours;
    for (int h = 0; h <= 24; ++h) {
        hours << QString::number(h);
    }
    m_pHours = makeBox(this, 1019, hours);
    const QStringList quarters = {QStringLiteral("0"), QStringLiteral("10"), QStringLiteral("15"),
                                  QStringLiteral("30"), QStringLiteral("45")};
    m_pMinutes = makeBox(this, 1020, quarters);
    m_pSeconds = makeBox(this, 1021, quarters);
    const std::pair<QComboBox*, QString> boxes[] = {
        {m_pDays, QStringLiteral("天")},
        {m_pHours, QStringLiteral("时")},
        {m_pMinutes, QStringLiteral("分")},
        {m_pSeconds, QStringLiteral("秒")},
    };
    for (const auto& [box, unit] : boxes) {
        place(box, 52);
        place(makeLabel(this, unit), 14);
    }

    m_pStart = new CButtonEx(QStringLiteral("开始"), this);
    m_pStart->setObjectName(QStringLiteral("id1047"));
    place(m_pStart, 52);
    m_pSpecify = new CButtonEx(QStringLiteral("指定"), this);
    m_pSpecify->setObjectName(QStringLiteral("id1048"));
    place(m_pSpecify, 52);
    connect(m_pStart, &CButtonEx::clicked, this, &CCountDownDlg::OnStart);
    connect(m_pSpecify, &CButtonEx::clicked, this, &CCountDownDlg::OnSpecify);
}

void CCountDownDlg::resetQuickBar() {
    for (QComboBox* box : {m_pDays, m_pHours, m_pMinutes, m_pSeconds}) {
        box->setCurrentIndex(0);
        // The boxes can hold typed text that matches no entry, so the text is set back along with
        // the index.
        box->setEditText(box->itemText(0));
    }
    m_pTitle->clear();
}

// 1 day, 2 hours, 30 minutes and 5 seconds give 86400 + 7200 + 1800 + 5 = 95405. Signs count too:
// 1 minute and -30 seconds give 30. With all four boxes at the cap the sum is about 9 * 10^16,
// which a qint64 holds.
qint64 CCountDownDlg::quickBarSeconds() const {
    return 86400 * leadingNumber(m_pDays->currentText()) +
           3600 * leadingNumber(m_pHours->currentText()) +
           60 * leadingNumber(m_pMinutes->currentText()) + leadingNumber(m_pSeconds->currentText());
}

// Checks the title, then the length, then the end. Each failed check returns before the reset, so
// what was typed stays there to be corrected.
void CCountDownDlg::OnStart() {
    const QString title = m_pTitle->text();
    if (title.isEmpty()) {
        m_pMarker->show();
        m_pTitle->setFocus();
        return;
    }
    m_pMarker->hide();
    const qint64 total = quickBarSeconds();
    // Covers empty boxes and text without digits, which count as 0, as well as a negative sum.
    if (total < 1) {
        MessageBox::inform(this, tooShortMessage());
        return;
    }
    const WallTime due = m_manager.clock().wallNow().addSecs(total);
    if (!due.isValid()) {
        MessageBox::inform(this, outOfRangeMessage());
        return;
    }
    CreateCountdown(title, due);
    resetQuickBar();
}

void CCountDownDlg::OnSpecify() {
    if (!m_opener) {
        return;
    }
    // No ID is passed in, which asks the editor for a new countdown; no ID comes back when nothing
    // was stored.
    if (const std::optional<int> id = m_opener->EditCountDown(this, std::nullopt)) {
        showStoredCountdown(*id, true);
    }
}

std::optional<int> CCountDownDlg::CreateCountdown(const QString& title, const WallTime& due) {
    const std::optional<int> id = CountDownRows::Create(m_manager, this, title, due);
    // The signal waits for the manager to know the countdown, because UpdateRow() is false
    // otherwise. The ID is returned in either case.
    if (id && UpdateRow(*id)) {
        emit countdownAdded(*id);
    }
    return id;
}

void CCountDownDlg::EditCountdown(int id) {
    if (!m_opener) {
        return;
    }
    if (const std::optional<int> saved = m_opener->EditCountDown(this, id)) {
        // When the editor hands back another ID than the one it was given, the result is announced
        // as an added countdown, not a changed one.
        showStoredCountdown(*saved, *saved != id);
    }
}

void CCountDownDlg::showStoredCountdown(int id, bool added) {
    // The editor stored the row; the task object follows it here.
    try {
        RecordSet record = m_manager.store().OpenClockById(id, ClockStore::Access::ReadOnly);
        if (!record.isOpen()) {
            // Thrown so that a failed open and an error raised while reading end in the same
            // message below.
            throw DatabaseError(m_manager.store().lastError());
        }
        // The row can be gone by the time the editor closes.
        if (record.isEmpty()) {
            MessageBox::inform(this, rowGoneMessage());
            return;
        }
        // Must come before UpdateRow(), which takes its texts from the manager's task object and
        // not from the record.
        m_manager.ReloadById(record);
    } catch (const DatabaseError& error) {
        MessageBox::inform(this, error.description());
        return;
    }
    if (!UpdateRow(id)) {
        return;
    }
    if (added) {
        emit countdownAdded(id);
    } else {
        emit countdownChanged(id);
    }
}

void CCountDownDlg::OnListClick(int nItem) {
    const std::optional<int> clicked = idOfRow(nItem);
    // A click beside the rows, reported as -1, has no ID and ends here.
    if (!clicked) {
        return;
    }
    // From here on the ID is used, not the row number: rows can move while the editor or the
    // question is open.
    const int id = *clicked;
    const QString caption = m_pList->GetClickedButton().strText;
    if (caption == u"修改") {
        EditCountdown(id);
    } else if (caption == u"删除") {
        if (!MessageBox::ask(this, QStringLiteral("确认删除？"), QStringLiteral("提示"))) {
            return;
        }
        // The row goes first: when it cannot be deleted the countdown keeps
        // running and keeps its row.
        if (!m_manager.DeleteTask(id)) {
            MessageBox::inform(
                this, deleteFailedMessage() + QStringLiteral("\n") + m_manager.store().lastError());
            return;
        }
        RemoveRow(id);
        emit countdownRemoved(id);
    }
}

void CCountDownDlg::LoadAll() {
    // Cleared first, because UpdateRow() adds no rows while the flag is set and the list would
    // stay empty.
    m_bLoadPending = false;
    m_pList->DeleteAllItems();
    m_rowOfId.clear();
    // The scheduler thread changes the list: walk it under its lock, and
    // fill the rows (which take the lock per row) after.
    std::vector<int> countdowns;
    {
        const std::lock_guard lock(m_manager.listMutex());
        for (const CBaseClock* task : m_manager.ActiveTasks()) {
            if (task->clockType() == TaskCodes::kCountDown) {
                countdowns.push_back(task->id());
            }
        }
    }
    for (const int id : countdowns) {
        // A countdown removed since the IDs were collected is no longer found and simply gets no
        // row.
        UpdateRow(id);
    }
}

void CCountDownDlg::LoadAllWhenShown() {
    if (isVisible()) {
        LoadAll();
        return;
    }
    // Rows from an earlier load are dropped too, so the hidden page holds nothing outdated.
    m_pList->DeleteAllItems();
    m_rowOfId.clear();
    m_bLoadPending = true;
}

// Leaves `texts` untouched and returns false when the ID is unknown or belongs to another type of
// task; the cast yields null in both cases. The pointer is not used beyond the lock.
bool CCountDownDlg::readTexts(int id, RowTexts* texts) const {
    const std::lock_guard lock(m_manager.listMutex());
    const auto* task = dynamic_cast<const CClockCountDown*>(m_manager.FindById(id));
    if (!task) {
        return false;
    }
    *texts = textsOf(*task);
    return true;
}

CCountDownDlg::RowTexts CCountDownDlg::textsOf(const CClockCountDown& task) {
    RowTexts texts;
    texts.name = task.name();
    texts.due = task.stopDate().toText();
    texts.remain = task.remainText();
    texts.total = task.totalText();
    // Expiry is recognised by the text itself, so remainText() has to return exactly
    // SpanText::expired() for the cell to turn red.
    texts.expired = texts.remain == SpanText::expired();
    return texts;
}

bool CCountDownDlg::UpdateRow(int id) {
    RowTexts texts;
    if (!readTexts(id, &texts)) {
        return false;
    }
    if (m_bLoadPending) {
        // Still true although no row was written: the countdown exists, and callers such as
        // CreateCountdown() go on to announce it.
        return true;
    }
    const int row = rowOf(id);
    if (row < 0) {
        insertRow(id, texts);
    } else {
        writeRow(row, texts);
    }
    return true;
}

// Appends the row and ties it to the ID. The action cell is set just here, since writeRow() leaves
// that column alone.
int CCountDownDlg::insertRow(int id, const RowTexts& texts) {
    const int row = m_pList->InsertItem(m_pList->GetItemCount(), texts.name);
    m_pList->GetItemData(row)->dwUserData = quintptr(id);
    m_pList->SetItemText(row, kColumnAction, actionCaptions());
    m_pList->SetCellType(row, kColumnAction, velmora::controls::kCellButtonList, kRed);
    m_rowOfId.insert(id, row);
    writeRow(row, texts);
    return row;
}

void CCountDownDlg::writeRow(int nItem, const RowTexts& texts) {
    // Only what changed, so a second's refresh repaints one cell.
    const std::pair<int, const QString*> cells[] = {
        {kColumnTitle, &texts.name},
        {kColumnDue, &texts.due},
        {kColumnRemain, &texts.remain},
        {kColumnTotal, &texts.total},
    };
    for (const auto& [column, text] : cells) {
        if (m_pList->GetItemText(nItem, column) != *text) {
            m_pList->SetItemText(nItem, column, *text);
        }
    }
    m_pList->SetCellType(nItem, kColumnRemain, velmora::controls::kCellText,
                         texts.expired ? kRed : kBlack);
}

void CCountDownDlg::RemoveRow(int id) {
    const int row = rowOf(id);
    if (row >= 0) {
        m_pList->DeleteItem(row);
        // Deleting a row moves up the ones below it, so their remembered numbers no longer fit.
        rebuildRowIndex();
    }
}

std::optional<int> CCountDownDlg::idOfRow(int nItem) const {
    const auto* data = m_pList->GetItemData(nItem);
    return data ? std::optional(int(data->dwUserData)) : std::nullopt;
}

// The remembered row counts only if it still carries the ID. If sorting moved ID 7 from row 2 to
// row 0, row 2 now shows another ID, and the index is rebuilt before answering. An ID without a
// row costs a full rebuild on each call and gives -1.
int CCountDownDlg::rowOf(int id) {
    const auto known = m_rowOfId.constFind(id);
    if (known != m_rowOfId.constEnd() && idOfRow(*known) == id) {
        return *known;
    }
    rebuildRowIndex();
    return m_rowOfId.value(id, -1);
}

void CCountDownDlg::rebuildRowIndex() {
    m_rowOfId.clear();
    // From the bottom up, so the first row of an ID wins.
    for (int row = m_pList->GetItemCount() - 1; row >= 0; --row) {
        if (const std::optional<int> id = idOfRow(row)) {
            m_rowOfId.insert(*id, row);
        }
    }
}

void CCountDownDlg::onCountdownRefreshed(int id) {
    const std::lock_guard lock(m_pendingMutex);
    // One post serves a whole batch: of three IDs reported in a row, the first finds the set empty
    // and posts, the other two just join it. The lock is held until the ID is in, so
    // refreshPending() cannot take the set before that.
    if (m_pendingRefresh.isEmpty()) {
        velmora::platform::postTo(this, [this] { refreshPending(); });
    }
    m_pendingRefresh.insert(id);
}

void CCountDownDlg::refreshPending() {
    QSet<int> pending;
    {
        const std::lock_guard lock(m_pendingMutex);
        // The swap leaves the shared set empty, which makes the next report post again. This lock
        // must be released before the list lock is taken below: the scheduler takes them in the
        // opposite order, list first, and holding both here could deadlock.
        pending.swap(m_pendingRefresh);
    }
    // The IDs taken above can be dropped, as the later load reads the current texts anyway.
    if (m_bLoadPending) {
        return;  // no rows yet
    }
    // One walk over the task list, which stays locked while the texts are read.
    const std::lock_guard lock(m_manager.listMutex());
    for (const CBaseClock* task : m_manager.ActiveTasks()) {
        if (!pending.contains(task->id())) {
            continue;
        }
        const int row = rowOf(task->id());
        if (const auto* countdown = dynamic_cast<const CClockCountDown*>(task);
            countdown && row >= 0) {
            // Uses textsOf(), not readTexts(), which would lock the list mutex a second time on
            // this thread.
            writeRow(row, textsOf(*countdown));
        }
    }
}

void CCountDownDlg::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The list gets what is left below the quick bar; on a page lower than 40 pixels the height is
    // held at 0 instead of going negative.
    m_pList->setGeometry(0, kCountdownListTop, width(), std::max(0, height() - kCountdownListTop));
}

void CCountDownDlg::showEvent(QShowEvent* event) {
    // Loaded before the base class handles the event, so the rows are there when the page is first
    // painted.
    if (m_bLoadPending) {
        LoadAll();
    }
    QWidget::showEvent(event);
}
