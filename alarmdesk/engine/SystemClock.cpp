/*
 * Takes the local time and rebuilds its time of day from hour, minute and second.
 */
#include "alarmdesk/engine/SystemClock.h"

QDateTime SystemClock::now() const {
    QDateTime t = QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    return t;
}

const SystemClock& SystemClock::instance() {
    static const SystemClock clock;
    return clock;
}
