#include "alarmdesk/store/mdb/OleDate.h"

#include <cmath>

#include <QDate>

namespace alarmdesk::legacy {

namespace {

// 0100-01-01 and 10000-01-01 as day numbers from 1899-12-30.
constexpr double kFirstDay = -657434.0;
constexpr double kEndDay = 2958466.0;
constexpr qint64 kSecondsPerDay = 86400;

}  // namespace

std::optional<QString> oleDateText(double days) {
    if (!std::isfinite(days) || days <= kFirstDay - 1.0 || days >= kEndDay) {
        return std::nullopt;
    }
    const double whole = std::trunc(days);
    qint64 seconds = std::llround(std::fabs(days - whole) * kSecondsPerDay);
    QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(whole));
    if (seconds >= kSecondsPerDay) {
        date = date.addDays(1);
        seconds -= kSecondsPerDay;
    }
    if (date.year() > 9999) {
        // The last second of 9999 rounded up: Access holds the value, so it is kept
        // as the last moment that can be written.
        return QStringLiteral("9999-12-31 23:59:59");
    }
    if (!date.isValid() || date.year() < 100) {
        return std::nullopt;
    }
    return QString::asprintf("%04d-%02d-%02d %02lld:%02lld:%02lld", date.year(), date.month(),
                             date.day(), seconds / 3600, seconds / 60 % 60, seconds % 60);
}

}  // namespace alarmdesk::legacy
