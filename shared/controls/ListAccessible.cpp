/*
 * Builds the tree that a screen reader walks for a list: the table hands out headers and cells
 * through item(), and each cell hands out a link per button through child(). These objects store
 * positions, not content, and read text, geometry and state from the list when asked. Qt's
 * accessibility cache owns them by ID; the table keeps the IDs of its cells and each cell those of
 * its links, so deleting a cell takes its links along. A model change drops them all, because a
 * stored position may then name another row.
 */
#include "shared/controls/ListAccessible.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPointer>

#include "shared/controls/AccessibleFactory.h"
#include "shared/controls/CListCtrlCn.h"

namespace velmora::controls {

namespace {

// Packs a position into one hash key, the row in the upper half and the column in the lower.
// Adding 1 turns the header row -1 into 0: header column 2 gives 2, while row 0, column 2 gives
// 2^32 + 2.
quint64 itemKey(int row, int column) {
    return (quint64(quint32(row + 1)) << 32) | quint32(column);
}

// Accessibility rectangles are in screen coordinates, while cells and buttons are placed relative
// to the viewport. Mapping the corner is enough, as the size stays the same.
QRect toScreen(const CListCtrlCn& list, const QRect& viewportRect) {
    return QRect(list.viewport()->mapToGlobal(viewportRect.topLeft()), viewportRect.size());
}

// One button drawn in a cell: a link that presses like a click.
class ListLinkAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    ListLinkAccessible(QAccessibleInterface* cell, CListCtrlCn* list, int row, int column,
                       int index)
        : m_cell(cell), m_list(list), m_row(row), m_column(column), m_index(index) {}

    bool isValid() const override { return button().has_value(); }
    // A drawn button has no QObject behind it, so its interface can be reached only through the ID
    // it was registered under.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_cell->window(); }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return m_cell; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        const auto b = button();
        return b && t == QAccessible::Name ? b->strName : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        const auto b = button();
        return b ? toScreen(*m_list, b->rc) : QRect();
    }
    QAccessible::Role role() const override { return QAccessible::Link; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        const auto b = button();
        s.invisible = !b || !m_list->isVisible();
        // A missing button has already made the link invisible, so the short-circuit keeps b from
        // being read while it is empty. A link scrolled wholly out of the viewport is offscreen
        // too.
        s.offscreen = s.invisible || !m_list->viewport()->rect().intersects(b->rc);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    QStringList actionNames() const override { return {pressAction()}; }
    QString localizedActionName(const QString& name) const override {
        return name == pressAction() ? QStringLiteral("点击") : QString();
    }
    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }
    void doAction(const QString& name) override {
        // The button is looked up again at press time, so a link whose button is gone does
        // nothing.
        if (name != pressAction() || !isValid()) {
            return;
        }
        // Posted: what the button does may open a dialog and wait for it,
        // and the screen reader's call must return first.
        QPointer<CListCtrlCn> list = m_list;
        // The lambda copies the position and a guarded list pointer rather than capturing this,
        // since a model change can delete this link before the queued call runs.
        QMetaObject::invokeMethod(
            m_list,
            [list, row = m_row, column = m_column, index = m_index] {
                if (list) {
                    list->PressCellButton(row, column, index);
                }
            },
            Qt::QueuedConnection);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<CListCtrlCn::CellButton> button() const {
        if (!m_list) {
            return std::nullopt;
        }
        // Asked anew on each call, so a changed caption or a moved rectangle shows at once. A cell
        // may have lost buttons since the link was made: index 2 needs at least three of them.
        const QList<CListCtrlCn::CellButton> buttons = m_list->GetCellButtons(m_row, m_column);
        if (m_index >= buttons.size()) {
            return std::nullopt;
        }
        return buttons[m_index];
    }

    QAccessibleInterface* m_cell;
    QPointer<CListCtrlCn> m_list;
    int m_row;
    int m_column;
    int m_index;
};

// A column header (row -1) or a cell of the list.
class ListItemAccessible final : public QAccessibleInterface,
                                 public QAccessibleTableCellInterface,
                                 public QAccessibleActionInterface {
public:
    ListItemAccessible(ListAccessible* table, int row, int column)
        : m_table(table), m_list(table->list()), m_row(row), m_column(column) {}
    // The links hold a plain pointer to this cell as their parent, so they must not outlive it.
    ~ListItemAccessible() override {
        for (QAccessible::Id id : std::as_const(m_links)) {
            QAccessible::deleteAccessibleInterface(id);
        }
    }

    bool isHeader() const { return m_row < 0; }
    int row() const { return m_row; }
    int column() const { return m_column; }

    bool isValid() const override {
        // Only upper bounds are tested: item() has already refused negative columns and rows below
        // -1, but the list can shrink while a screen reader still holds this interface.
        return m_list && m_column < m_list->GetColumnCount() &&
               (isHeader() || m_row < m_list->GetItemCount());
    }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_table->window(); }
    QAccessibleInterface* childAt(int x, int y) const override {
        // child() makes missing links as the loop runs, so a hit test also finds buttons that
        // nobody has asked for yet.
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* link = child(i);
            if (link->rect().contains(x, y)) {
                return link;
            }
        }
        return nullptr;
    }
    QAccessibleInterface* parent() const override { return m_table; }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount()) {
            return nullptr;
        }
        // Links are made in order up to the wanted one, so that a link's place in m_links equals
        // its button index. Asking for child 2 first makes links 0, 1 and 2, each taking the size
        // before its own append as its index.
        while (m_links.size() <= index) {
            m_links.append(QAccessible::registerAccessibleInterface(
                new ListLinkAccessible(const_cast<ListItemAccessible*>(this), m_list, m_row,
                                       m_column, int(m_links.size()))));
        }
        return QAccessible::accessibleInterface(m_links[index]);
    }
    int childCount() const override {
        // Counts the buttons of the cell as it is now. m_links may hold more IDs than that once a
        // cell has lost buttons, which is why child() tests against this count and not against
        // m_links.
        return isValid() && !isHeader() ? int(m_list->GetCellButtons(m_row, m_column).size()) : 0;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Looking at the links already made is enough, because a caller can only have got one from
        // child(), which records it here.
        for (int i = 0; i < m_links.size(); ++i) {
            if (QAccessible::accessibleInterface(m_links[i]) == child) {
                return i;
            }
        }
        return -1;
    }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) {
            return {};
        }
        return isHeader() ? m_list->model()->headerData(m_column, Qt::Horizontal).toString()
                          : m_list->GetItemText(m_row, m_column);
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) {
            return {};
        }
        if (isHeader()) {
            const QHeaderView* header = m_list->horizontalHeader();
            // The section position already allows for horizontal scrolling and is relative to the
            // header's own viewport, not the list's, so toScreen() would not fit here.
            const QRect section(header->sectionViewportPosition(m_column), 0,
                                header->sectionSize(m_column), header->height());
            return QRect(header->viewport()->mapToGlobal(section.topLeft()), section.size());
        }
        return toScreen(*m_list, m_list->visualRect(m_list->model()->index(m_row, m_column)));
    }
    QAccessible::Role role() const override {
        return isHeader() ? QAccessible::ColumnHeader : QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        // Returning early keeps the code below from using a list or row that no longer exists.
        if (!isValid() || !m_list->isVisible()) {
            s.invisible = true;
            return s;
        }
        // Headers take neither selection nor focus, so they keep the default state.
        if (isHeader()) {
            return s;
        }
        const QModelIndex index = m_list->model()->index(m_row, m_column);
        s.selectable = true;
        s.focusable = true;
        s.selected = isSelected();
        // Focus belongs to the single current cell, whereas selection covers the whole row.
        s.focused = m_list->hasFocus() && m_list->currentIndex().row() == m_row &&
                    m_list->currentIndex().column() == m_column;
        s.offscreen = !m_list->viewport()->rect().intersects(m_list->visualRect(index));
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        // A cell offers its place in the table and a header its sort action. The class inherits
        // both interfaces, so without the header tests a cell would offer a press that doAction()
        // ignores.
        if (type == QAccessible::TableCellInterface && !isHeader()) {
            return static_cast<QAccessibleTableCellInterface*>(this);
        }
        if (type == QAccessible::ActionInterface && isHeader()) {
            return static_cast<QAccessibleActionInterface*>(this);
        }
        return nullptr;
    }

    // A header sorts the rows when pressed, as its click does.
    QStringList actionNames() const override { return {pressAction()}; }
    QString localizedActionName(const QString& name) const override {
        return name == pressAction() ? QStringLiteral("排序") : QString();
    }
    QString localizedActionDescription(const QString& name) const override {
        return localizedActionName(name);
    }
    void doAction(const QString& name) override {
        if (name == pressAction() && isValid() && isHeader()) {
            m_list->OnColumnClick(m_column);
        }
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

    // QAccessibleTableCellInterface
    bool isSelected() const override {
        // Answers for the row as a whole, so the cells of one row agree.
        return m_list->selectionModel()->isRowSelected(m_row, QModelIndex());
    }
    QList<QAccessibleInterface*> columnHeaderCells() const override {
        return {m_table->item(-1, m_column)};
    }
    QList<QAccessibleInterface*> rowHeaderCells() const override { return {}; }
    int columnIndex() const override { return m_column; }
    int rowIndex() const override { return m_row; }
    int columnExtent() const override { return 1; }
    int rowExtent() const override { return 1; }
    QAccessibleInterface* table() const override { return m_table; }

private:
    // A plain pointer is enough, since the table deletes its cells in its own destructor.
    ListAccessible* m_table;
    QPointer<CListCtrlCn> m_list;
    int m_row;
    int m_column;
    // In button order. Mutable because child() is const yet fills it on demand.
    mutable QList<QAccessible::Id> m_links;
};

}  // namespace

ListAccessible::ListAccessible(CListCtrlCn* list) : QAccessibleWidget(list, QAccessible::Table) {}

ListAccessible::~ListAccessible() {
    forgetChildren();
}

void ListAccessible::registerFor(const char* className) {
    // The factory returns null for an object that is not a CListCtrlCn, which leaves it without a
    // ListAccessible.
    registerAccessible(className, [](QObject* object) -> QAccessibleInterface* {
        auto* list = qobject_cast<CListCtrlCn*>(object);
        return list ? new ListAccessible(list) : nullptr;
    });
}

CListCtrlCn* ListAccessible::list() const {
    // The constructor takes nothing but a CListCtrlCn, so the widget has the type the cast names.
    return static_cast<CListCtrlCn*>(widget());
}

void* ListAccessible::interface_cast(QAccessible::InterfaceType type) {
    // The base class knows nothing of the table interface added here, so it is answered first and
    // the rest is passed on.
    if (type == QAccessible::TableInterface) {
        return static_cast<QAccessibleTableInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// Cells and headers are made only here, which keeps one interface per position. With 3 columns and
// 10 rows, rows -1 to 9 and columns 0 to 2 are accepted, and anything else gives null.
QAccessibleInterface* ListAccessible::item(int row, int column) const {
    if (column < 0 || column >= columnCount() || row < -1 || row >= rowCount()) {
        return nullptr;
    }
    const quint64 key = itemKey(row, column);
    const auto found = m_children.constFind(key);
    if (found != m_children.constEnd()) {
        return QAccessible::accessibleInterface(*found);
    }
    auto* made = new ListItemAccessible(const_cast<ListAccessible*>(this), row, column);
    // Registering hands ownership to Qt's cache, so the object is later deleted through its ID in
    // forgetChildren(), never directly.
    m_children.insert(key, QAccessible::registerAccessibleInterface(made));
    return made;
}

QAccessibleInterface* ListAccessible::child(int index) const {
    const int columns = columnCount();
    // Without columns there are no children, and the division below would be by zero.
    if (index < 0 || columns == 0 || index >= childCount()) {
        return nullptr;
    }
    // The headers fill the first row of children, hence the -1. With 3 columns, child 1 is the
    // header of column 1, and child 7 is row 7 / 3 - 1 = 1, column 7 % 3 = 1.
    return item(index / columns - 1, index % columns);
}

int ListAccessible::childCount() const {
    // The extra row is the headers: 3 columns and 10 rows give 33 children.
    return columnCount() * (rowCount() + 1);
}

int ListAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // The parent test must precede the cast below, which fits only the headers and cells made by
    // item(). A link has its cell as parent and so gets -1.
    if (!child || child->parent() != this) {
        return -1;
    }
    const auto* cell = static_cast<const ListItemAccessible*>(child);
    // The inverse of child(): row 1, column 1 of 3 columns gives (1 + 1) * 3 + 1 = 7.
    return (cell->row() + 1) * columnCount() + cell->column();
}

QAccessibleInterface* ListAccessible::childAt(int x, int y) const {
    const QPoint viewportPos = list()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = list()->indexAt(viewportPos);
    // In a scrolled list a point above the viewport can still match a row hidden there, so the
    // viewport test is needed to let the header have its own points.
    if (index.isValid() && list()->viewport()->rect().contains(viewportPos)) {
        return item(index.row(), index.column());
    }
    const QHeaderView* header = list()->horizontalHeader();
    const QPoint headerPos = header->viewport()->mapFromGlobal(QPoint(x, y));
    if (header->viewport()->rect().contains(headerPos)) {
        // Right of the last section logicalIndexAt() gives -1, which item() turns into null.
        return item(-1, header->logicalIndexAt(headerPos));
    }
    return nullptr;
}

QAccessibleInterface* ListAccessible::focusChild() const {
    const QModelIndex current = list()->currentIndex();
    // The current index stays set when the focus leaves the list, so both conditions are needed.
    return list()->hasFocus() && current.isValid() ? item(current.row(), current.column())
                                                   : nullptr;
}

QAccessibleInterface* ListAccessible::cellAt(int row, int column) const {
    // item() would take row -1 as the headers, but a table's cells start at row 0.
    return row >= 0 ? item(row, column) : nullptr;
}

int ListAccessible::selectedCellCount() const {
    // Selection is counted in whole rows, so 2 selected rows of 3 columns make 6 cells.
    return selectedRowCount() * columnCount();
}

QList<QAccessibleInterface*> ListAccessible::selectedCells() const {
    QList<QAccessibleInterface*> cells;
    for (int row : selectedRows()) {
        for (int column = 0; column < columnCount(); ++column) {
            cells.append(item(row, column));
        }
    }
    return cells;
}

QString ListAccessible::columnDescription(int column) const {
    return list()->model()->headerData(column, Qt::Horizontal).toString();
}

int ListAccessible::selectedRowCount() const {
    return int(selectedRows().size());
}

int ListAccessible::columnCount() const {
    return list()->GetColumnCount();
}

int ListAccessible::rowCount() const {
    return list()->GetItemCount();
}

QList<int> ListAccessible::selectedRows() const {
    QList<int> rows;
    for (const QModelIndex& index : list()->selectionModel()->selectedRows()) {
        rows.append(index.row());
    }
    return rows;
}

bool ListAccessible::isRowSelected(int row) const {
    return list()->selectionModel()->isRowSelected(row, QModelIndex());
}

bool ListAccessible::selectRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return false;
    }
    list()->selectRow(row);
    return true;
}

bool ListAccessible::unselectRow(int row) {
    if (!isRowSelected(row)) {
        return false;
    }
    // The Rows flag widens the index in column 0 to its whole row; without it just that one cell
    // would be deselected.
    list()->selectionModel()->select(list()->model()->index(row, 0),
                                     QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    return true;
}

void ListAccessible::modelChange(QAccessibleTableModelChangeEvent* /*event*/) {
    // Rows moved, came or went: cells are made again as they are asked for.
    forgetChildren();
}

void ListAccessible::forgetChildren() {
    // The map is emptied before the first deletion, so item() cannot find an ID that is being
    // deleted.
    const QHash<quint64, QAccessible::Id> children = std::exchange(m_children, {});
    for (QAccessible::Id id : children) {
        QAccessible::deleteAccessibleInterface(id);
    }
}

}  // namespace velmora::controls
