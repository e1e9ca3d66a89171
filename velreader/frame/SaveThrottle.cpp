#include "velreader/frame/SaveThrottle.h"

#include <algorithm>

SaveThrottle::SaveThrottle(std::function<void()> save, int delayMs)
    : m_nDelayMs(delayMs), m_save(std::move(save)) {
    m_timer.setSingleShot(true);
    // A coarse timer may fire a twentieth of its interval late.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { runSave(); });
}

void SaveThrottle::changed() {
    // A save already due is not put off: a steady stream of changes must not
    // delay it for ever.
    if (m_timer.isActive()) {
        return;
    }
    const qint64 since = m_sinceSave.isValid() ? m_sinceSave.elapsed() : m_nDelayMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, m_nDelayMs - since)));
}

void SaveThrottle::saved() {
    m_timer.stop();
    m_sinceSave.start();
}

void SaveThrottle::runSave() {
    saved();
    m_save();
}
