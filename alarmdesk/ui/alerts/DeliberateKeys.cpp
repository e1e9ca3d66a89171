/*
 * Lets keys act in a window only after the window has been shown and active for the arming time.
 * One application-wide filter sees key events before the focus widget and hands them to the object
 * registered for the target's top-level window. Escape, and Space or Enter on a button, never
 * reach the widget: a fresh press followed by its release starts a short timer, whose end emits
 * the signal or clicks the button. Hiding or deactivating the window clears both the arming and
 * any half-done key.
 */
#include "alarmdesk/ui/alerts/DeliberateKeys.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

using velmora::controls::KeyRepeats;

namespace {

bool isPressingKey(int key) {
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter;
}

void startIfStopped(QElapsedTimer& timer) {
    if (!timer.isValid()) {
        timer.start();
    }
}

}  // namespace

class DeliberateKeys::Router final : public QObject {
public:
    // Key events go to the focus widget first; only the application's filter
    // sees them before it does.
    static Router* instance() {
        // The router is a child of the application and dies with it; the guarded pointer then
        // turns null, so callers must check the result.
        static QPointer<Router> s_router;
        if (s_router.isNull() && qApp != nullptr) {
            s_router = new Router(qApp);
            qApp->installEventFilter(s_router);
        }
        return s_router;
    }

    QHash<const QWidget*, DeliberateKeys*> m_windows;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if ((event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) ||
            !watched->isWidgetType()) {
            return false;
        }
        auto* target = static_cast<QWidget*>(watched);
        // A dialog opened from a registered window is its own top-level window, so its keys pass
        // untouched.
        DeliberateKeys* keys = m_windows.value(target->window());
        return keys != nullptr && keys->filterKey(*target, *static_cast<QKeyEvent*>(event));
    }

private:
    using QObject::QObject;
};

DeliberateKeys::DeliberateKeys(QWidget& window) : QObject(&window), m_window(window) {
    window.installEventFilter(this);
    if (Router* router = Router::instance()) {
        router->m_windows.insert(&window, this);
    }
    // A window already shown or active sends no further event for it, so its clocks start here.
    if (window.isVisible()) {
        m_shown.start();
    }
    if (window.isActiveWindow()) {
        m_active.start();
    }
    m_pending.setSingleShot(true);
    m_pending.setInterval(kRepeatGrace);
    connect(&m_pending, &QTimer::timeout, this, &DeliberateKeys::act);
}

DeliberateKeys::~DeliberateKeys() {
    if (Router* router = Router::instance()) {
        // Only the address serves as key here, since the window may already be in its own
        // destruction.
        router->m_windows.remove(&m_window);
    }
}

bool DeliberateKeys::isShownLongEnough() const {
    return m_shown.isValid() && m_shown.elapsed() >= kArmingTime.count();
}

bool DeliberateKeys::isArmed() const {
    return isShownLongEnough() && m_window.isActiveWindow() && m_active.isValid() &&
           m_active.elapsed() >= kArmingTime.count();
}

bool DeliberateKeys::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &m_window) {
        watchWindow(*event);
    }
    return false;
}

void DeliberateKeys::watchWindow(const QEvent& event) {
    switch (event.type()) {
        case QEvent::Show:
            // A repeated show or activation must not restart a running clock.
            startIfStopped(m_shown);
            break;
        case QEvent::Hide:
            m_shown.invalidate();
            m_active.invalidate();
            forget();
            break;
        case QEvent::WindowActivate:
            startIfStopped(m_active);
            break;
        case QEvent::WindowDeactivate:
            m_active.invalidate();
            forget();
            break;
        default:
            break;
    }
}

void DeliberateKeys::forget() {
    m_freshPresses.clear();
    m_pending.stop();
}

bool DeliberateKeys::filterKey(QWidget& target, QKeyEvent& key) {
    const bool acts = key.key() == Qt::Key_Escape ||
                      (isPressingKey(key.key()) && qobject_cast<QAbstractButton*>(&target));
    if (!acts) {
        // Other keys, such as typed text, are swallowed until armed and then reach the widget.
        return !isArmed();
    }
    const quint32 identity = KeyRepeats::identity(key);
    constexpr Qt::KeyboardModifiers kChords =
        Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
    // A held key can deliver release and press pairs; the repeat arriving within the grace time
    // cancels the action its release had queued.
    if (m_repeats.isRepeat(key) || !isArmed() || (key.modifiers() & kChords)) {
        m_freshPresses.remove(identity);
        if (m_pendingKey == identity) {
            m_pending.stop();
        }
        return true;
    }
    if (key.type() == QEvent::KeyPress) {
        m_freshPresses.insert(identity);
    } else if (m_freshPresses.remove(identity)) {
        m_pendingKey = identity;
        m_pendingEscape = key.key() == Qt::Key_Escape;
        m_pendingTarget = &target;
        m_pending.start();
    }
    return true;
}

void DeliberateKeys::act() {
    // The target may have been deleted during the grace time, which drops Escape too.
    if (m_pendingTarget.isNull() || !isArmed()) {
        return;
    }
    if (m_pendingEscape) {
        emit escapeReleased();
    } else if (auto* button = qobject_cast<QAbstractButton*>(m_pendingTarget.data());
               button != nullptr && button->isEnabled() && button->isVisible()) {
        button->click();
    }
}
