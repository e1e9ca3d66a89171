#include "alarmdesk/engine/NextDue.h"

#include "alarmdesk/engine/CBaseClock.h"
#include "alarmdesk/engine/TaskCodes.h"

namespace {
constexpr qint64 kDaySeconds = 24 * 3600;
// 29 February may be eight years away (2096 to 2104).
constexpr int kHorizonDays = 8 * 366 + 2;
}  // namespace

std::optional<WallTime> nextDueOf(const CBaseClock& task, const WallTime& now) {
    // A one-time task has a single moment, however far off.
    if (task.roundType() == TaskCodes::kOnce) {
        return task.LastDueIn(now, WallTime::fromParts(9000, 1, 1, 0, 0, 0));
    }
    // Day by day, since LastDueIn answers the last moment of a window; a rule
    // falls due at most a few times a day, so the first day found is then
    // narrowed down to its first moment.
    for (int day = 0; day < kHorizonDays; ++day) {
        const WallTime from = now.addSecs(day * kDaySeconds);
        const WallTime to = from.addSecs(kDaySeconds);
        std::optional<WallTime> last = task.LastDueIn(from, to);
        if (!last) {
            continue;
        }
        qint64 low = 0;  // no moment in (from, from + low]
        qint64 high = from.secsTo(*last);
        while (high - low > 1) {
            const qint64 middle = low + (high - low) / 2;
            if (task.LastDueIn(from, from.addSecs(middle))) {
                high = middle;
            } else {
                low = middle;
            }
        }
        return task.LastDueIn(from, from.addSecs(high));
    }
    return std::nullopt;
}
