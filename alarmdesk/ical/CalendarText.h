#pragma once

#include <QByteArray>
#include <QString>

namespace velmora::ical {

// Checks the text of an iCalendar file before libical reads it, which takes
// almost anything: every line (folded lines joined) must be UTF-8, BEGIN and
// END must pair up, and only VCALENDAR components may stand at the top, at
// least one. Empty when the file passes, else one line of Chinese naming the
// line at fault.
QString checkCalendarText(const QByteArray& data);

}  // namespace velmora::ical
