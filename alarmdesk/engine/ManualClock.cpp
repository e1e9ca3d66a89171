/*
 * Keeps a settable moment behind a mutex, which each read and change takes.
 */
#include "alarmdesk/engine/ManualClock.h"

ManualClock::ManualClock(const QDateTime& start) {
    set(start);
}

QDateTime ManualClock::now() const {
    QMutexLocker lock(&m_mutex);
    return m_now;
}

void ManualClock::set(const QDateTime& moment) {
    QMutexLocker lock(&m_mutex);
    m_now = moment;
    // Drops the milliseconds, since Clock promises whole seconds; advance() then keeps them whole.
    m_now.setTime(QTime(moment.time().hour(), moment.time().minute(), moment.time().second()));
}

void ManualClock::advance(qint64 seconds) {
    QMutexLocker lock(&m_mutex);
    m_now = m_now.addSecs(seconds);
}
