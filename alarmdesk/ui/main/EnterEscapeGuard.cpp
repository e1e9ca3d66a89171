#include "alarmdesk/ui/main/EnterEscapeGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

EnterEscapeGuard::EnterEscapeGuard(QWidget& window) : QObject(&window), m_window(window) {
    // Key events go to the focus widget first; only the application's filter
    // sees them before it does.
    qApp->installEventFilter(this);
}

EnterEscapeGuard::~EnterEscapeGuard() {
    qApp->removeEventFilter(this);
}

bool EnterEscapeGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) {
        return false;
    }
    switch (static_cast<QKeyEvent*>(event)->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return static_cast<QWidget*>(watched)->window() == &m_window;
        default:
            return false;
    }
}
