/*
 * Checks a wake time against the current time, an empty result meaning accepted.
 */
#include "alarmdesk/wakehelper/WakeTimeRule.h"

QString WakeTimeRule::refusal(qint64 wakeTime, qint64 now) {
    if (wakeTime == 0) {
        return {};
    }
    if (wakeTime <= now) {
        return QStringLiteral("wake time %1 is not in the future").arg(wakeTime);
    }
    // The limit is 31622400 seconds, and a time exactly that far ahead still passes.
    if (wakeTime - now > kLongestAheadSeconds) {
        return QStringLiteral("wake time %1 is more than a year ahead").arg(wakeTime);
    }
    return {};
}
