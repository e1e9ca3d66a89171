#pragma once

#include <QSqlDatabase>
#include <QString>
#include <functional>

namespace velmora::bench {

// Inserts `count` pending Clocks rows of every kind and rule in one
// transaction: alarms, program, power-off and countdown tasks, once, daily,
// weekly, monthly, yearly and interval, Gregorian and lunar. Row `i` falls due
// at the time of day `timeOfDay(i)` ("HH:mm:ss"); one-time moments lie in
// 2030; interval rules count from `intervalStartDay` ("yyyy-MM-dd").
void insertTaskRows(QSqlDatabase db, int count, const std::function<QString(int)>& timeOfDay,
                    const QString& intervalStartDay);

}  // namespace velmora::bench
