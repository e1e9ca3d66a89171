#pragma once

#include <QPoint>
#include <QPointer>
#include <QWidget>

namespace velmora::controls {

// Moves a top-level window with the mouse from a press on some free spot. The
// window system does the move where it can (QWindow::startSystemMove); where
// it cannot (no window manager, offscreen), the window follows the mouse
// events that the pressed widget keeps receiving until the release.
class WindowDragger final {
public:
    // Starts moving `window` for a left press at `globalPos`.
    void press(QWidget* window, const QPointF& globalPos);
    // Moves the window when this dragger does the move itself; true if it did.
    bool move(const QPointF& globalPos);
    void release();
    bool isDragging() const { return !m_window.isNull(); }

private:
    QPointer<QWidget> m_window;  // set only while this dragger moves the window
    QPoint m_offset;
};

}  // namespace velmora::controls
