#include "velreader/frame/ToolBarFit.h"

#include <QEvent>
#include <QToolBar>

ToolBarFit::ToolBarFit(QToolBar* bar) : QObject(bar), m_pBar(bar) {
    bar->installEventFilter(this);
    if (QWidget* window = bar->window(); window != bar) {
        window->installEventFilter(this);
    }
}

void ToolBarFit::fit() {
    m_bQueued = false;
    const QWidget* window = m_pBar->window();
    const int room = window == m_pBar ? m_pBar->width() : window->width();
    // The widest first; icons alone are the last resort.
    for (const Qt::ToolButtonStyle style :
         {Qt::ToolButtonTextBesideIcon, Qt::ToolButtonTextUnderIcon, Qt::ToolButtonIconOnly}) {
        m_pBar->setToolButtonStyle(style);
        if (m_pBar->sizeHint().width() <= room) {
            break;
        }
    }
}

bool ToolBarFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_pBar) {
        if (event->type() == QEvent::Show) {
            fit();
        } else if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
            fitSoon();
        }
    } else if (event->type() == QEvent::Resize && m_pBar->isVisible()) {
        fit();
    }
    return QObject::eventFilter(watched, event);
}

void ToolBarFit::fitSoon() {
    // Once the buttons have taken the new font or size: a font reaches the
    // bar before its buttons.
    if (!m_bQueued) {
        m_bQueued = true;
        QMetaObject::invokeMethod(this, &ToolBarFit::fit, Qt::QueuedConnection);
    }
}
