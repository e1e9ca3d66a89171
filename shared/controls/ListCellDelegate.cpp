/*
 * Passes the cell's rectangle, index and selected state on to the list's drawCell(); the list is
 * also the delegate's QObject parent.
 */
#include "shared/controls/ListCellDelegate.h"

#include "shared/controls/CListCtrlCn.h"

namespace velmora::controls {

ListCellDelegate::ListCellDelegate(CListCtrlCn& list) : QStyledItemDelegate(&list), m_list(list) {}

void ListCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    m_list.drawCell(*painter, option.rect, index, option.state & QStyle::State_Selected);
}

}  // namespace velmora::controls
