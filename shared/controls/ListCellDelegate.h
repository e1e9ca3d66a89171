#pragma once

#include <QStyledItemDelegate>

namespace velmora::controls {

class CListCtrlCn;

// Hands the painting of each cell to its CListCtrlCn.
class ListCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ListCellDelegate)

public:
    explicit ListCellDelegate(CListCtrlCn& list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    CListCtrlCn& m_list;
};

}  // namespace velmora::controls
