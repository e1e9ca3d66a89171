#pragma once

#include <optional>

#include <QString>

namespace alarmdesk::legacy {

// A date/time value as Access stores it (days since 1899-12-30; for days before
// that the fraction still counts forward from that day's midnight), rounded to
// the second, as "yyyy-MM-dd HH:mm:ss". Empty when the value is not finite or
// falls outside the years 100 to 9999 that Access allows; a value in 9999 that
// rounds up to the year 10000 gives 9999-12-31 23:59:59.
std::optional<QString> oleDateText(double days);

}  // namespace alarmdesk::legacy
