/*
 * Shows rows of text in which a cell can also act as one or several buttons, usable by mouse and
 * keyboard. The row model holds texts and cell looks, while this view keeps the hot row, the sort
 * order and the last button hit. A mouse move or press stores that button through hitTestButton,
 * the release emits rowClicked, and receivers then read the stored button. Keys take another path:
 * PressCellButton stores the button itself, emits the same signal and restores the hovered one.
 * Drawing, hit testing and the keyboard's button list share cellTextBox, so they must keep using
 * the same font.
 */
#include "shared/controls/CListCtrlCn.h"

#include <QEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <utility>

#include "shared/controls/CHeaderCtrlCn.h"
#include "shared/controls/ColourContrast.h"
#include "shared/controls/ControlResources.h"
#include "shared/controls/ListAccessible.h"
#include "shared/controls/ListCellDelegate.h"
#include "shared/controls/ListRowModel.h"
#include "shared/controls/SkinFonts.h"
#include "shared/controls/SkinPalette.h"

namespace velmora::controls {

namespace {

// A click on a text button reports this fixed string and not the cell's words. The mouse and
// keyboard paths both take it from here, so receivers see no difference between them.
const QString& textButtonCaption() {
    static const QString caption = QStringLiteral("2类按钮被选中");
    return caption;
}

const QString& cellButtonCaption() {
    static const QString caption = QStringLiteral("单元格按钮");
    return caption;
}

QString backgroundPath(CListCtrlCn::Background background) {
    return background == CListCtrlCn::Background::Reader
               ? QStringLiteral(":/velmora/controls/list_reader.png")
               : QStringLiteral(":/velmora/controls/list_alarm.png");
}

}  // namespace

// Starting looks for the cells of a new row or column: plain text in the colours the skin has at
// the moment of the call.
tagCelClr CListCtrlCn::newCellLooks() {
    const SkinPalette& skin = SkinPalette::skin();
    return tagCelClr{kCellText, skin.m_clrListBack, skin.m_clrListText};
}

CListCtrlCn::CListCtrlCn(QWidget* parent, Background background)
    : QTableView(parent),
      m_model(new ListRowModel(this)),
      m_header(new CHeaderCtrlCn(this)),
      m_font(cjkSerifFont(m_nFontHeight)) {
    // The picture below is loaded from a ":/" resource path, so this call has to come before it.
    ensureControlResources();
    ListAccessible::registerFor(staticMetaObject.className());
    m_background.load(backgroundPath(background));

    setModel(m_model);
    setHorizontalHeader(m_header);
    setItemDelegate(new ListCellDelegate(*this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // The text is centred vertically in its cell, so the 6 extra pixels leave 3 above and 3 below
    // it.
    verticalHeader()->setDefaultSectionSize(QFontMetrics(m_font).height() + 6);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Without tracking, moves arrive only while a button is held, and neither the hot row nor the
    // hand cursor would follow the mouse.
    setMouseTracking(true);
    // Tab leaves the list for the next control; arrows move between rows.
    setTabKeyNavigation(false);
    // The background picture is painted by paintEvent.
    viewport()->setAutoFillBackground(false);

    connect(m_header, &QHeaderView::sectionClicked, this, [this](int column) {
        // Receivers run before the sort and still see the rows in their old order.
        emit headerNotified();
        OnColumnClick(column);
    });
}

CListCtrlCn::~CListCtrlCn() = default;

// Only the horizontal part of nFormat is kept, since cellTextBox does the vertical centring.
int CListCtrlCn::InsertColumn(int nCol, const QString& strHeading, Qt::Alignment nFormat,
                              int nWidth) {
    const int column = m_model->insertListColumn(
        nCol, strHeading, nFormat & Qt::AlignHorizontal_Mask, newCellLooks());
    // The width goes to the column the model reports back, which need not be nCol.
    m_header->resizeSection(column, nWidth);
    return column;
}

int CListCtrlCn::GetColumnCount() const {
    return m_model->columnCount();
}

int CListCtrlCn::InsertItem(int nItem, const QString& strText) {
    return m_model->insertListRow(nItem, strText, newCellLooks());
}

bool CListCtrlCn::DeleteItem(int nItem) {
    const bool removed = m_model->removeListRow(nItem);
    // The hot row is a position under the mouse, not a record, so it stays when later rows move
    // up. It is dropped only once it lies past the end: with five rows and row 4 hot, deleting one
    // leaves four, and 4 >= 4 resets it.
    if (removed && m_nHotItem >= GetItemCount()) {
        m_nHotItem = -1;
    }
    return removed;
}

void CListCtrlCn::DeleteAllItems() {
    m_model->clearRows();
    m_nHotItem = -1;
}

int CListCtrlCn::GetItemCount() const {
    return m_model->rowCount();
}

bool CListCtrlCn::SetItemText(int nItem, int nSubItem, const QString& strText) {
    return m_model->setText(nItem, nSubItem, strText);
}

QString CListCtrlCn::GetItemText(int nItem, int nSubItem) const {
    return m_model->text(nItem, nSubItem);
}

// The text as the column's present width lets it appear, possibly shortened with an ellipsis; a
// position outside the model gives an empty string.
QString CListCtrlCn::GetShownText(int nItem, int nSubItem) const {
    const QModelIndex index = m_model->index(nItem, nSubItem);
    return index.isValid() ? shownText(visualRect(index), index) : QString();
}

QString CListCtrlCn::shownText(const QRect& rcCell, const QModelIndex& index) const {
    const QString text = m_model->text(index.row(), index.column());
    const tagCelClr* cell = GetCell(index.row(), index.column());
    // Button captions keep their whole text: their hit areas are measured on it.
    if (!cell || cell->nType != kCellText || text.isEmpty()) {
        return text;
    }
    // Eliding by the font's metrics never splits a character, and since it
    // happens at paint time a resized column shows as much as now fits.
    const QFontMetrics fm(m_font);
    const QRect rcText =
        cellTextBox(rcCell, text, m_model->columnFormat(index.column()), fm).rcText;
    return fm.elidedText(text, Qt::ElideRight, rcText.width());
}

CListCtrlCn::tagRowData* CListCtrlCn::GetItemData(int nItem) {
    return m_model->rowData(nItem);
}

const CListCtrlCn::tagRowData* CListCtrlCn::GetItemData(int nItem) const {
    return m_model->rowData(nItem);
}

// Gives null for a missing row or column. The pointer leads into the row's own cell array, so use
// it at once and do not keep it across changes to the row.
const CListCtrlCn::tagCelClr* CListCtrlCn::GetCell(int nItem, int nSubItem) const {
    const tagRowData* row = m_model->rowData(nItem);
    if (!row || nSubItem < 0 || nSubItem >= int(row->arrCel.size())) {
        return nullptr;
    }
    return &row->arrCel[nSubItem];
}

void CListCtrlCn::SetCellType(int nItem, int nSubItem, int nType, const QColor& clrText) {
    tagRowData* row = m_model->rowData(nItem);
    if (!row || nSubItem < 0 || nSubItem >= int(row->arrCel.size())) {
        return;
    }
    // Reading first: writing gives the row its own copy of the shared looks.
    const tagCelClr& current = std::as_const(row->arrCel)[nSubItem];
    if (current.nType == nType && current.clrText == clrText) {
        return;
    }
    // This access may detach the row from the shared array, so `current` must not be used after
    // it.
    tagCelClr& cell = row->arrCel[nSubItem];
    cell.nType = nType;
    cell.clrText = clrText;
    m_model->rowLooksChanged(nItem);
}

// A button's place in the returned list is the nIndex that PressCellButton takes, so both rely on
// the same order. "修改|删除" gives 修改 at 0 and 删除 at 1. A caption that a narrow column cuts off
// entirely has no entry, and those after it move down by one.
QList<CListCtrlCn::CellButton> CListCtrlCn::GetCellButtons(int nItem, int nSubItem) const {
    const tagCelClr* cell = GetCell(nItem, nSubItem);
    if (!cell || cell->nType == kCellText) {
        return {};
    }
    const QModelIndex index = m_model->index(nItem, nSubItem);
    const QString text = m_model->text(nItem, nSubItem);
    const QFontMetrics fm(m_font);
    const CellTextBox box =
        cellTextBox(visualRect(index), text, m_model->columnFormat(nSubItem), fm);
    QList<CellButton> buttons;
    switch (cell->nType) {
        case kCellButtonList:
            for (const CaptionArea& area : captionAreas(box, text, fm)) {
                buttons.append({area.strCaption, {kCellButtonList, area.strCaption}, area.rc});
            }
            break;
        case kCellTextButton:
            if (!text.isEmpty()) {
                buttons.append({text,
                                {kCellTextButton, textButtonCaption()},
                                box.rcBox.intersected(box.rcText)});
            }
            break;
        // The whole cell is the button, so it exists even without text and then borrows the fixed
        // caption as its name.
        case kCellButton:
            buttons.append({text.isEmpty() ? cellButtonCaption() : text,
                            {kCellButton, cellButtonCaption()},
                            visualRect(index)});
            break;
        default:
            break;
    }
    return buttons;
}

// Does from code what a click does: selects the row, stores the button and emits rowClicked. The
// buttons are worked out afresh here, so an index that no longer exists returns false and changes
// nothing.
bool CListCtrlCn::PressCellButton(int nItem, int nSubItem, int nIndex) {
    const QList<CellButton> buttons = GetCellButtons(nItem, nSubItem);
    if (nIndex < 0 || nIndex >= buttons.size()) {
        return false;
    }
    const QModelIndex index = m_model->index(nItem, nSubItem);
    // Selecting comes before the signal, so a receiver that calls GetSelectedItem gets this row.
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    // The receivers ask GetClickedButton() while handling the signal; what
    // the mouse last hovered is given back afterwards.
    const ClickedButton hovered = GetClickedButton();
    m_nBtnType = buttons[nIndex].click.nType;
    m_strBtnText = buttons[nIndex].click.strText;
    // A receiver may delete the list, for instance by closing its window; the members may then no
    // longer be touched. Code that runs after this call in the callers must keep to the same rule.
    const QPointer<CListCtrlCn> alive(this);
    emit rowClicked(nItem);
    if (alive) {
        m_nBtnType = hovered.nType;
        m_strBtnText = hovered.strText;
    }
    return true;
}

// Columns are searched from the left, and the first button matching one of the captions wins,
// whatever the order of `captions`. The comparison uses the reported text, so a text button or
// whole-cell button is not found by the words it shows.
bool CListCtrlCn::pressCaption(int nItem, std::initializer_list<QStringView> captions) {
    for (int column = 0; column < GetColumnCount(); ++column) {
        const QList<CellButton> buttons = GetCellButtons(nItem, column);
        for (int i = 0; i < buttons.size(); ++i) {
            for (QStringView caption : captions) {
                if (buttons[i].click.strText == caption) {
                    return PressCellButton(nItem, column, i);
                }
            }
        }
    }
    return false;
}

// Offers all buttons of the row in one menu. popup() returns at once, so each action keeps only
// numbers and PressCellButton looks the button up when the action is chosen.
void CListCtrlCn::showButtonMenu(int nItem) {
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(QStringLiteral("操作"));
    for (int column = 0; column < GetColumnCount(); ++column) {
        const QList<CellButton> buttons = GetCellButtons(nItem, column);
        for (int i = 0; i < buttons.size(); ++i) {
            // A caption is the user's own text in some lists: never a mnemonic.
            QString label = buttons[i].strName;
            label.replace(QLatin1Char('&'), QLatin1String("&&"));
            menu->addAction(label, this,
                            [this, nItem, column, i] { PressCellButton(nItem, column, i); });
        }
    }
    // A menu that is not shown is not closed either, so WA_DeleteOnClose would not free it.
    if (menu->isEmpty()) {
        delete menu;
        return;
    }
    const QRect row = visualRect(m_model->index(nItem, 0));
    menu->popup(viewport()->mapToGlobal(QPoint(row.left(), row.bottom())));
}

int CListCtrlCn::GetSelectedItem() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Clicking the sorted column turns the direction round; another column starts ascending. Clicks on
// 2, 2 and 0 give 2 ascending, 2 descending, 0 ascending. A column out of range leaves the order
// as it is.
void CListCtrlCn::OnColumnClick(int nCol) {
    if (nCol < 0 || nCol >= GetColumnCount()) {
        return;
    }
    if (nCol == m_nSortCol) {
        m_bSortAsc = !m_bSortAsc;
    } else {
        m_nSortCol = nCol;
        m_bSortAsc = true;
    }
    m_header->SetSortMark(m_nSortCol, m_bSortAsc);
    m_model->sortRows(m_nSortCol, m_bSortAsc);
}

void CListCtrlCn::drawCell(QPainter& painter, const QRect& rcCell, const QModelIndex& index,
                           bool selected) const {
    const int row = index.row();
    const tagRowData* record = m_model->rowData(row);
    if (!record) {
        return;
    }
    const bool hot = row == m_nHotItem;
    const SkinPalette& skin = SkinPalette::skin();
    // Selection wins over the hot row, which wins over the plain background.
    const QColor back = selected ? skin.m_clrSelRow : hot ? skin.m_clrHotRow : skin.m_clrListBack;
    painter.fillRect(rcCell, back);

    // Finding a cell also proves that arrCel is not empty, which front() below depends on.
    const tagCelClr* cell = GetCell(row, index.column());
    if (!cell) {
        return;
    }
    // Selected and hot rows show every cell in the first cell's colour.
    // The colour asked for, made to stand out from the skin's row colours.
    const QColor textColour =
        legibleOn((selected || hot) ? record->arrCel.front().clrText : cell->clrText, back);
    const QString text = shownText(rcCell, index);
    if (text.isEmpty()) {
        return;
    }
    QFont font = m_font;
    // The underline marks a button. Measuring stays with m_font, as in hitTestButton, so that the
    // drawn captions and their hit areas agree.
    font.setUnderline(cell->nType != kCellText);
    const QFontMetrics fm(m_font);
    const CellTextBox box = cellTextBox(rcCell, text, m_model->columnFormat(index.column()), fm);

    painter.save();
    painter.setClipRect(box.rcText, Qt::IntersectClip);
    painter.setFont(font);
    painter.setPen(textColour);
    // Drawing at a point places the baseline there, so the ascent is added: a box top of 3 and an
    // ascent of 16 give 19.
    painter.drawText(QPoint(box.rcBox.left(), box.rcBox.top() + fm.ascent()), text);
    painter.restore();
}

// Stores what lies under `pos` for GetClickedButton and sets the cursor to match. It emits
// nothing; the release does that.
void CListCtrlCn::hitTestButton(const QPoint& pos) {
    const QModelIndex index = indexAt(pos);
    if (!index.isValid()) {
        return;  // outside all cells the last result stays
    }
    // Cleared before testing, so that a separator or blank space between captions reports plain
    // text and not the caption hit before.
    m_nBtnType = kCellText;
    m_strBtnText.clear();
    const tagCelClr* cell = GetCell(index.row(), index.column());
    if (!cell) {
        viewport()->unsetCursor();
        return;
    }
    const QString text = m_model->text(index.row(), index.column());
    const QRect rcCell = visualRect(index);
    const QFontMetrics fm(m_font);
    const CellTextBox box = cellTextBox(rcCell, text, m_model->columnFormat(index.column()), fm);
    const QRect rcVisibleText = box.rcBox.intersected(box.rcText);

    switch (cell->nType) {
        case kCellButtonList:
            // A button list without captions has nothing to press: the cursor says so, and the
            // stored result stays plain text.
            if (text.isEmpty()) {
                viewport()->setCursor(Qt::ForbiddenCursor);
                return;
            }
            for (const CaptionArea& area : captionAreas(box, text, fm)) {
                if (area.rc.contains(pos)) {
                    m_nBtnType = kCellButtonList;
                    m_strBtnText = area.strCaption;
                    break;
                }
            }
            break;
        case kCellTextButton:
            if (rcVisibleText.contains(pos)) {
                m_nBtnType = kCellTextButton;
                m_strBtnText = textButtonCaption();
            }
            break;
        case kCellButton:
            // indexAt has already placed the mouse in this cell, so no further position test is
            // needed.
            m_nBtnType = kCellButton;
            m_strBtnText = cellButtonCaption();
            break;
        default:
            break;
    }
    if (m_nBtnType != kCellText) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void CListCtrlCn::trackHotRow(const QPoint& pos) {
    const int row = rowAt(pos.y());
    if (row >= 0 && GetColumnCount() > 0) {
        // The row's full width, less a small margin, counts as over the row.
        const QRect first = visualRect(m_model->index(row, 0));
        const QRect last = visualRect(m_model->index(row, GetColumnCount() - 1));
        // A row 400 wide and 26 high at the origin counts from x 4 to 395 and y 1 to 24. The space
        // right of the last column lies outside, so no row is hot there.
        const QRect inner = first.united(last).adjusted(4, 1, -4, -1);
        if (!inner.contains(pos)) {
            setHotItem(-1);
            return;
        }
    }
    setHotItem(row);
}

void CListCtrlCn::setHotItem(int nItem) {
    if (nItem == m_nHotItem) {
        return;
    }
    // Only the old and the new row are repainted. Either may be -1 or already deleted, which
    // updateRow ignores.
    updateRow(m_nHotItem);
    m_nHotItem = nItem;
    updateRow(m_nHotItem);
}

void CListCtrlCn::updateRow(int nItem) {
    if (nItem >= 0 && nItem < GetItemCount()) {
        // Covers the viewport's full width and not just the cells, because the focus frame spans
        // all of it.
        viewport()->update(
            QRect(0, rowViewportPosition(nItem), viewport()->width(), rowHeight(nItem)));
    }
}

void CListCtrlCn::mouseMoveEvent(QMouseEvent* event) {
    const QPoint pos = event->position().toPoint();
    // Done before the base class handles the move, so signals it sends meanwhile find the new
    // result.
    hitTestButton(pos);
    QTableView::mouseMoveEvent(event);
    trackHotRow(pos);
}

void CListCtrlCn::mousePressEvent(QMouseEvent* event) {
    // A press can come without a move before it (touch, a pen, a window that
    // just appeared under the mouse); the click must report what it hit.
    hitTestButton(event->position().toPoint());
    QTableView::mousePressEvent(event);
}

void CListCtrlCn::mouseReleaseEvent(QMouseEvent* event) {
    QTableView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) {
        // A release outside all rows sends -1, while the stored button may still be that of the
        // last cell hit; receivers have to check the row first.
        emit rowClicked(indexAt(event->position().toPoint()).row());
    }
}

bool CListCtrlCn::viewportEvent(QEvent* event) {
    // No further move arrives once the mouse has left, so the hot row has to be cleared here.
    if (event->type() == QEvent::Leave) {
        setHotItem(-1);
    }
    return QTableView::viewportEvent(event);
}

void CListCtrlCn::paintEvent(QPaintEvent* event) {
    {
        // This painter lives in its own block because the base class opens another on the same
        // viewport, and only one may be active at a time.
        QPainter painter(viewport());
        const SkinPalette& skin = SkinPalette::skin();
        if (skin.m_bDark) {
            painter.fillRect(viewport()->rect(), skin.m_clrListBack);  // the pictures are light
        } else {
            painter.drawPixmap(viewport()->rect(), m_background);
        }
    }
    // The cells go over the picture, and the focus frame goes over the cells, so this order
    // matters.
    QTableView::paintEvent(event);
    // The keyboard's row: a focus frame round the current row while the list
    // has the focus.
    const int row = currentIndex().row();
    if (hasFocus() && row >= 0 && GetColumnCount() > 0) {
        QPainter painter(viewport());
        painter.setPen(QPen(SkinPalette::skin().m_clrListText, 1, Qt::DotLine));
        // A one pixel outline is drawn one pixel larger than its rectangle. For a row 400 by 26
        // the rectangle is 397 by 25, which covers x 1 to 398 and stays within the row's height,
        // the band that updateRow repaints.
        painter.drawRect(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row))
                             .adjusted(1, 0, -2, -1));
    }
}

void CListCtrlCn::keyPressEvent(QKeyEvent* event) {
    const int row = currentIndex().row();
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier);
    if (row >= 0 && event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_F2) {
        // A list without a "修改" button opens its rows by a double click.
        if (!pressCaption(row, {u"修改"})) {
            emit doubleClicked(currentIndex());
        }
    } else if (row >= 0 && event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Delete) {
        // The result is not looked at: Delete counts as handled even when the row has no such
        // button.
        pressCaption(row, {u"删除", u"移除"});
    } else if (row >= 0 && menuKey) {
        showButtonMenu(row);
    } else {
        // Other keys, and all keys while there is no current row, keep the table's own behaviour.
        QTableView::keyPressEvent(event);
        return;
    }
    event->accept();
}

void CListCtrlCn::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    // The focus frame shows only while the list has the focus, so the current row is repainted
    // here and again in focusOutEvent.
    updateRow(currentIndex().row());
}

void CListCtrlCn::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    updateRow(currentIndex().row());
}

void CListCtrlCn::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    // The frame moves from one row to the other and reaches beyond the cells, so both full rows
    // are repainted. Without a previous row the number is -1 and nothing happens.
    updateRow(previous.row());
    updateRow(current.row());
}

void CListCtrlCn::scrollContentsBy(int dx, int dy) {
    QTableView::scrollContentsBy(dx, dy);
    // The picture stays put while the rows move: repaint instead of shifting pixels.
    viewport()->update();
}

}  // namespace velmora::controls
