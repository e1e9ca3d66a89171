/*
 * An application-wide event filter shows the presses and releases of the closing keys to
 * KeyRepeats, and swallows a press that counts as a repeat when the widget it goes to is in a
 * dialog window.
 */
#include "shared/controls/HeldKeyFilter.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QPointer>

namespace velmora::controls {

namespace {

bool isClosingKey(int key) {
    return key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter;
}

}  // namespace

void HeldKeyFilter::install() {
    static QPointer<HeldKeyFilter> s_filter;
    if (s_filter.isNull() && QCoreApplication::instance() != nullptr) {
        s_filter = new HeldKeyFilter(QCoreApplication::instance());
        QCoreApplication::instance()->installEventFilter(s_filter);
    }
}

bool HeldKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
        !watched->isWidgetType()) {
        return false;
    }
    const auto* key = static_cast<QKeyEvent*>(event);
    // isRepeat() comes before the press test because it must see the releases too: it remembers
    // them to judge the next press.
    if (!isClosingKey(key->key()) || !m_repeats.isRepeat(*key) ||
        event->type() != QEvent::KeyPress) {
        return false;
    }
    return qobject_cast<QDialog*>(static_cast<QWidget*>(watched)->window()) != nullptr;
}

}  // namespace velmora::controls
