/*
 * Offers a drag to the window system first, and moves the window by a stored offset when that is
 * refused.
 */
#include "shared/controls/WindowDragger.h"

#include <QWindow>

namespace velmora::controls {

void WindowDragger::press(QWidget* window, const QPointF& globalPos) {
    m_window.clear();
    if (!window) {
        return;
    }
    window = window->window();
    if (QWindow* handle = window->windowHandle(); handle && handle->startSystemMove()) {
        return;
    }
    m_window = window;
    // Pressed at (130, 90) on a window at (100, 50), the offset is (30, 40).
    m_offset = globalPos.toPoint() - window->pos();
}

bool WindowDragger::move(const QPointF& globalPos) {
    if (m_window.isNull()) {
        return false;
    }
    m_window->move(globalPos.toPoint() - m_offset);
    return true;
}

void WindowDragger::release() {
    m_window.clear();
}

}  // namespace velmora::controls
