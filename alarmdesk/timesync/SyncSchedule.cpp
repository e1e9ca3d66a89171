/*
 * Turns the stored last-sync text and an interval in hours into the next sync moment, then decides
 * whether a sync is due. Text that does not parse gives an invalid moment, which both checks treat
 * as due.
 */
#include "alarmdesk/timesync/SyncSchedule.h"

namespace velmora::timesync {

namespace {
const QString kFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr qint64 kSecondsPerHour = 3600;
}  // namespace

QString timeText(const QDateTime& moment) {
    return moment.toString(kFormat);
}

QDateTime addHours(const QDateTime& moment, int hours) {
    return moment.addSecs(qint64(hours) * kSecondsPerHour);
}

QDateTime nextSyncAfter(const QString& lastTimeText, int intervalHours) {
    const QDateTime last = QDateTime::fromString(lastTimeText.trimmed(), kFormat);
    return last.isValid() ? addHours(last, intervalHours) : QDateTime();
}

bool dueAtStart(const QDateTime& next, const QDateTime& now) {
    return !next.isValid() || next < now;
}

bool dueAtCheck(const QDateTime& next, const QDateTime& now, int intervalHours) {
    if (dueAtStart(next, now)) {
        return true;
    }
    // Whole hours are compared, so with an interval of 24 a next sync 24 h 59 min ahead is not
    // due, while 25 h is.
    return now.secsTo(next) / kSecondsPerHour > intervalHours;
}

QString scheduledText(int intervalHours, const QDateTime& next) {
    return QStringLiteral("已开启自动校时功能\n每隔%1小时执行一次。\n下次同步:%2")
        .arg(intervalHours)
        .arg(timeText(next));
}

}  // namespace velmora::timesync
