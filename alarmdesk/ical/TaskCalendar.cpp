#include "alarmdesk/ical/TaskCalendar.h"

// Stands in until the calendar library is built: every call fails and says so.
namespace velmora::ical {

namespace {
QString unavailable() {
    return QStringLiteral("日历功能不可用");
}
}  // namespace

QString ImportReport::summaryText() const {
    return ok ? QString() : error;
}

bool exportTasks(ClockStore&, const QList<int>&, QByteArray*, QString* error) {
    if (error) {
        *error = unavailable();
    }
    return false;
}

ImportReport importTasks(ClockStore&, const QByteArray&, const ImportOptions&, const Clock&) {
    ImportReport report;
    report.error = unavailable();
    return report;
}

bool readCalendarFile(const QString&, QByteArray*, QString* error) {
    if (error) {
        *error = unavailable();
    }
    return false;
}

}  // namespace velmora::ical
