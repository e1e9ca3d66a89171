#pragma once

#include <QAccessibleWidget>
#include <QHash>

namespace velmora::controls {

class CListCtrlCn;

// What a screen reader sees of a CListCtrlCn: a table (named by the list's
// accessibleName) whose children are the column headers, then the cells row
// by row; a cell is named by its whole text, and each button drawn in it is a
// link child whose press action does what a click on the caption does.
//
// Child interfaces are made when first asked for and dropped when the rows
// change, as Qt's own item views do.
class ListAccessible final : public QAccessibleWidget, public QAccessibleTableInterface {
public:
    explicit ListAccessible(CListCtrlCn* list);
    ~ListAccessible() override;

    // Makes lists of class `className` (and its subclasses) use this interface.
    static void registerFor(const char* className);

    CListCtrlCn* list() const;

    void* interface_cast(QAccessible::InterfaceType type) override;
    QAccessibleInterface* child(int index) const override;
    int childCount() const override;
    int indexOfChild(const QAccessibleInterface* child) const override;
    QAccessibleInterface* childAt(int x, int y) const override;
    QAccessibleInterface* focusChild() const override;

    // QAccessibleTableInterface
    QAccessibleInterface* caption() const override { return nullptr; }
    QAccessibleInterface* summary() const override { return nullptr; }
    QAccessibleInterface* cellAt(int row, int column) const override;
    int selectedCellCount() const override;
    QList<QAccessibleInterface*> selectedCells() const override;
    QString columnDescription(int column) const override;
    QString rowDescription(int /*row*/) const override { return {}; }
    int selectedColumnCount() const override { return 0; }
    int selectedRowCount() const override;
    int columnCount() const override;
    int rowCount() const override;
    QList<int> selectedColumns() const override { return {}; }
    QList<int> selectedRows() const override;
    bool isColumnSelected(int /*column*/) const override { return false; }
    bool isRowSelected(int row) const override;
    bool selectRow(int row) override;
    bool selectColumn(int /*column*/) override { return false; }
    bool unselectRow(int row) override;
    bool unselectColumn(int /*column*/) override { return false; }
    void modelChange(QAccessibleTableModelChangeEvent* event) override;

    // The column's header (row -1) or a cell.
    QAccessibleInterface* item(int row, int column) const;

private:
    void forgetChildren();

    mutable QHash<quint64, QAccessible::Id> m_children;
};

}  // namespace velmora::controls
