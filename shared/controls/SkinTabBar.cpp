/*
 * Sizes the tabs and tracks the one under the mouse for an owner that paints them. Mouse moves and
 * leaving go through setHotTab(), which signals only real changes; focus changes send the same
 * signal, so one connection covers every repaint.
 */
#include "shared/controls/SkinTabBar.h"

#include <QMouseEvent>
#include <algorithm>

namespace velmora::controls {

namespace {

// Space left and right of a caption inside its tab.
constexpr int kTabPadding = 6;

}  // namespace

SkinTabBar::SkinTabBar(QWidget* parent) : QTabBar(parent) {
    setDrawBase(false);
    setExpanding(false);
    setElideMode(Qt::ElideNone);
    // Without tracking, moves arrive only while a button is held, and hovering would not mark a
    // tab.
    setMouseTracking(true);
}

void SkinTabBar::setItemSize(const QSize& size) {
    m_itemSize = size;
    updateGeometry();
    adjustSize();
}

void SkinTabBar::setMinTabWidth(int width) {
    m_nMinTabWidth = width;
    updateGeometry();
    adjustSize();
}

QSize SkinTabBar::tabSizeHint(int index) const {
    const int textWidth = fontMetrics().horizontalAdvance(tabText(index));
    // A caption 40 pixels wide gives 40 + 2 * 6 = 52, unless the minimum width is larger.
    return {std::max(m_nMinTabWidth, textWidth + 2 * kTabPadding), m_itemSize.height()};
}

QSize SkinTabBar::minimumTabSizeHint(int index) const {
    return tabSizeHint(index);
}

void SkinTabBar::paintEvent(QPaintEvent* /*event*/) {}

void SkinTabBar::mouseMoveEvent(QMouseEvent* event) {
    setHotTab(tabAt(event->position().toPoint()));
    QTabBar::mouseMoveEvent(event);
}

void SkinTabBar::leaveEvent(QEvent* event) {
    setHotTab(-1);
    QTabBar::leaveEvent(event);
}

void SkinTabBar::focusInEvent(QFocusEvent* event) {
    QTabBar::focusInEvent(event);
    emit hotTabChanged();
}

void SkinTabBar::focusOutEvent(QFocusEvent* event) {
    QTabBar::focusOutEvent(event);
    emit hotTabChanged();
}

void SkinTabBar::setHotTab(int index) {
    if (index != m_nHotTab) {
        m_nHotTab = index;
        emit hotTabChanged();
    }
}

}  // namespace velmora::controls
