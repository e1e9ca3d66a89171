#pragma once

#include <QString>
#include <QtGlobal>

// Which wake times the helper accepts: 0 (clear the alarm), or a moment from
// now up to a year ahead, in seconds since the epoch.
class WakeTimeRule final {
public:
    static constexpr qint64 kLongestAheadSeconds = 366LL * 24 * 3600;

    // Empty when `wakeTime` may be set at `now`; otherwise why not.
    static QString refusal(qint64 wakeTime, qint64 now);
};
