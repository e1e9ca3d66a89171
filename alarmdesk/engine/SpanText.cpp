/*
 * Formats spans of seconds as Chinese text by integer division, without rounding up.
 */
#include "alarmdesk/engine/SpanText.h"

#include <algorithm>

namespace SpanText {

QString full(qint64 seconds) {
    // Each unit is the total in that unit modulo the next larger one: 90061 seconds give 1 day, 1
    // hour, 1 minute and 1 second.
    return QStringLiteral("%1天%2时%3分%4秒")
        .arg(seconds / 86400)
        .arg(seconds / 3600 % 24)
        .arg(seconds / 60 % 60)
        .arg(seconds % 60);
}

QString shortest(qint64 seconds) {
    if (seconds / 86400 > 0) {
        return full(seconds);
    }
    if (seconds / 3600 > 0) {
        return QStringLiteral("%1时%2分%3秒")
            .arg(seconds / 3600 % 24)
            .arg(seconds / 60 % 60)
            .arg(seconds % 60);
    }
    if (seconds / 60 > 0) {
        return QStringLiteral("%1分%2秒").arg(seconds / 60 % 60).arg(seconds % 60);
    }
    return QStringLiteral("%1秒").arg(seconds % 60);
}

QString expired() {
    return QStringLiteral("已到期");
}

}  // namespace SpanText

QString SpanText::late(qint64 seconds) {
    // Part minutes are dropped but the result is at least 1: 30 seconds read as 1 minute, 3700 as
    // 1 hour 1 minute.
    const qint64 minutes = std::max<qint64>(1, seconds / 60);
    if (minutes < 60) {
        return QStringLiteral("已延迟 %1 分钟").arg(minutes);
    }
    return QStringLiteral("已延迟 %1 小时 %2 分钟").arg(minutes / 60).arg(minutes % 60);
}
