/*
 * Builds the Chinese one-line descriptions of recurrence rules from values the caller passes in,
 * keeping no state. Day lists arrive in their stored form with a trailing comma, which weekly
 * parses and monthly trims.
 */
#include "alarmdesk/engine/EditorSummary.h"

#include <QStringList>

#include "alarmdesk/engine/DayList.h"

namespace EditorSummary {

namespace {
QString calendarPrefix(bool lunar) {
    return lunar ? QStringLiteral("[农历]") : QStringLiteral("[公历]");
}

QString weekdayName(int item) {
    // Stored weekdays count from 1 for Sunday, so the empty entry at index 0 keeps item and index
    // equal; 2 gives Monday.
    static const QStringList names = {
        QString(),
        QStringLiteral("周日"),
        QStringLiteral("周一"),
        QStringLiteral("周二"),
        QStringLiteral("周三"),
        QStringLiteral("周四"),
        QStringLiteral("周五"),
        QStringLiteral("周六"),
    };
    // Items outside 0 to 7 yield an empty name instead of an out-of-range access.
    return item >= 0 && item < names.size() ? names.at(item) : QString();
}
}  // namespace

QString once() {
    return {};
}

QString daily() {
    return QStringLiteral("每天");
}

QString weekly(const QString& roundDays) {
    const DayList days = DayList::parse(roundDays);
    QStringList names;
    for (int item : days.items()) {
        names << weekdayName(item);
    }
    return QStringLiteral("每周 ") + names.join(QStringLiteral("、"));
}

QString monthly(bool lunar, const QString& roundDays) {
    // Cuts the last character, the closing comma: "1,15," becomes "1,15".
    return calendarPrefix(lunar) + QStringLiteral("每月") + roundDays.left(roundDays.size() - 1) +
           QStringLiteral("日");
}

QString yearly(bool lunar, int month, int day) {
    return calendarPrefix(lunar) + QStringLiteral("每年") +
           QStringLiteral("%1月%2日").arg(month).arg(day);
}

QString interval(const QString& startText, int days, int hours, int minutes) {
    // Each arg() fills the lowest marker left, so the calls must follow the order of %1 to %4.
    return QStringLiteral("起始时间：%1 间隔%2天%3小时%4分钟")
        .arg(startText)
        .arg(days)
        .arg(hours)
        .arg(minutes);
}

}  // namespace EditorSummary
