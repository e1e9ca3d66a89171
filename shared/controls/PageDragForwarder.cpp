/*
 * Moves a page's top-level window by filtering the page's mouse events and handing their global
 * positions to a window dragger. A left press starts the drag, moves feed it and a release ends
 * it.
 */
#include "shared/controls/PageDragForwarder.h"

#include <QMouseEvent>
#include <QWidget>

namespace velmora::controls {

PageDragForwarder* PageDragForwarder::install(QWidget* page) {
    return new PageDragForwarder(page);
}

PageDragForwarder::PageDragForwarder(QWidget* page) : QObject(page), m_page(page) {
    page->installEventFilter(this);
}

bool PageDragForwarder::eventFilter(QObject* watched, QEvent* event) {
    if (watched != m_page) {
        return false;
    }
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                // The window is looked up at each press, so the page may be placed in another
                // window after install().
                m_dragger.press(m_page->window(), mouse->globalPosition());
                return true;
            }
            break;
        }
        case QEvent::MouseMove:
            return m_dragger.move(static_cast<QMouseEvent*>(event)->globalPosition());
        case QEvent::MouseButtonRelease:
            // A release is swallowed only if it ends a drag.
            if (m_dragger.isDragging()) {
                m_dragger.release();
                return true;
            }
            break;
        default:
            break;
    }
    return false;
}

}  // namespace velmora::controls
