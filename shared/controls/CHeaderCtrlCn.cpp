/*
 * Paints a horizontal table header by itself: background, highlight strip, captions and one sort
 * arrow. The owner sets the arrow through SetSortMark, which stores the column and direction for
 * the next paintEvent; nothing is sorted here. The arrow does not depend on the base class's own
 * sort indicator. The size functions still start from what the base class and the style compute.
 */
#include "shared/controls/CHeaderCtrlCn.h"

#include <QPainter>
#include <QPolygon>
#include <QStyleOptionHeaderV2>

#include "shared/controls/SkinFonts.h"
#include "shared/controls/SkinPalette.h"

namespace velmora::controls {

// m_font is built from m_nFontHeight, so that field must stay declared before it in the class.
CHeaderCtrlCn::CHeaderCtrlCn(QWidget* parent)
    : QHeaderView(Qt::Horizontal, parent), m_font(cjkSansFont(m_nFontHeight)) {
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsMovable(false);
    setSectionsClickable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
}

void CHeaderCtrlCn::SetSortMark(int column, bool ascending) {
    m_nSortCol = column;
    m_bSortAsc = ascending;
    viewport()->update();
}

QSize CHeaderCtrlCn::sizeHint() const {
    QSize size = QHeaderView::sizeHint();
    // The cast drops the fraction: a base height of 24 gives 33.6 and so 33.
    size.setHeight(int(m_fHeightScale * float(size.height())));
    return size;
}

QSize CHeaderCtrlCn::sectionSizeFromContents(int logicalIndex) const {
    // Applies any pending style changes first, so that the font measured below is the final one.
    ensurePolished();
    QStyleOptionHeaderV2 opt;
    initStyleOption(&opt);
    opt.section = logicalIndex;
    opt.fontMetrics = fontMetrics();
    opt.text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    if (isSortIndicatorShown()) {
        opt.sortIndicator = QStyleOptionHeader::SortDown;
    }
    return style()->sizeFromContents(QStyle::CT_HeaderSection, &opt, QSize(), this);
}

void CHeaderCtrlCn::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(viewport());
    const QRect client = viewport()->rect();
    const SkinPalette& skin = SkinPalette::skin();
    painter.fillRect(client, skin.m_clrHeaderBack);
    painter.fillRect(QRect(client.left(), client.bottom() - 2, client.width(), 2),
                     palette().color(QPalette::Highlight));

    painter.setFont(m_font);
    for (int visual = 0; visual < count(); ++visual) {
        const int logical = logicalIndex(visual);
        if (isSectionHidden(logical)) {
            continue;
        }
        const QRect item(sectionViewportPosition(logical), 0, sectionSize(logical),
                         client.height());
        if (!item.intersects(client)) {
            continue;
        }
        const bool sorted = logical == m_nSortCol;
        // The side margin grows with the header: at a height of 32 it is 8 pixels, and a sorted
        // column keeps 32 free on the right, so that the caption is cut short before it reaches
        // the arrow.
        const int g = item.height() / 4;
        QRect textRect = item.adjusted(g, 0, sorted ? -4 * g : -g, 0);
        const QString text =
            model() ? model()->headerData(logical, orientation()).toString() : QString();
        if (!text.isEmpty()) {
            // A caption that is not empty can only have come from a model, so no null check is
            // needed here. A missing alignment becomes 0, which draws at the left.
            const auto format = model()
                                    ->headerData(logical, orientation(), Qt::TextAlignmentRole)
                                    .value<Qt::Alignment>() &
                                Qt::AlignHorizontal_Mask;
            const QFontMetrics fm(m_font);
            painter.setPen(skin.m_clrHeaderText);
            painter.drawText(textRect, int(format | Qt::AlignVCenter | Qt::TextSingleLine),
                             fm.elidedText(text, Qt::ElideRight, textRect.width()));
        }
        if (sorted) {
            // The arrow keeps its place at the column's right end.
            const int r = item.left() + item.width();
            const int b = item.top() + item.height();
            // Point up for ascending, point down for descending; at a height of 32 both reach from
            // y 10 to y 21.
            const QPolygon arrow = m_bSortAsc
                                       ? QPolygon({QPoint(r - 10, 10), QPoint(r - 5, b - 11),
                                                   QPoint(r - 17, b - 11), QPoint(r - 10, 10)})
                                       : QPolygon({QPoint(r - 5, 10), QPoint(r - 10, b - 11),
                                                   QPoint(r - 17, 10), QPoint(r - 5, 10)});
            painter.setPen(QPen(palette().color(QPalette::Light), 1));
            painter.setBrush(QColor(255, 0, 0));
            painter.drawPolygon(arrow);
            painter.setBrush(Qt::NoBrush);
        }
    }
}

}  // namespace velmora::controls
