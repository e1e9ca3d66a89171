/*
 * Fills the Clocks table with rows that depend only on the row index, the caller's time function
 * and the start day. One prepared insert runs for each row inside a single transaction, and a
 * failed insert ends the program before the commit.
 */
#include "bench/support/TaskRows.h"

#include <QSqlQuery>

namespace velmora::bench {

void insertTaskRows(QSqlDatabase db, int count, const std::function<QString(int)>& timeOfDay,
                    const QString& intervalStartDay) {
    db.transaction();
    QSqlQuery q(db);
    q.prepare(QStringLiteral(
        "insert into Clocks (clock_name, clock_type, clock_content, round_type, warm_voice, "
        "bCalendarType, stop_date, round_days, every_month, every_day, start_time, "
        "interval_Miniter, appPath, bringForwardWarm, poffType) "
        "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    const int types[] = {1, 1, 1, 2, 4, 5};
    for (int i = 0; i < count; ++i) {
        const int type = types[i % 6];
        // Type and round come from the same i % 6, so they are tied: type 1 gets rounds 0 to 2,
        // type 2 gets 3, type 4 gets 4, and type 5 gets 0 instead of 5.
        const int round = type == 5 ? 0 : i % 6;
        const QString time = timeOfDay(i);
        // Values bind by position, so these calls must keep the column order of the insert.
        q.addBindValue(QStringLiteral("任务 %1 喝水休息一下").arg(i));
        q.addBindValue(type);
        q.addBindValue(QStringLiteral("提醒内容 %1").arg(i));
        q.addBindValue(round);
        q.addBindValue(QStringLiteral("默认提示音"));
        q.addBindValue(i % 2);
        // Days stop at 28 to be valid in every month: i = 30 gives 2030-07-03.
        q.addBindValue(QStringLiteral("2030-%1-%2 ")
                           .arg(i % 12 + 1, 2, 10, QLatin1Char('0'))
                           .arg(i % 28 + 1, 2, 10, QLatin1Char('0')) +
                       time);
        q.addBindValue(round == 2 ? QStringLiteral("2,4,6,") : QStringLiteral("1,15,28,"));
        q.addBindValue(i % 12 + 1);
        q.addBindValue(i % 28 + 1);
        q.addBindValue(intervalStartDay + u' ' + time);
        q.addBindValue(i % 500 + 1);
        q.addBindValue(QStringLiteral("/usr/bin/true"));
        q.addBindValue(i % 2);
        q.addBindValue(i % 3 + 1);
        if (!q.exec()) {
            qFatal("cannot insert a benchmark row");
        }
    }
    q.finish();
    db.commit();
}

}  // namespace velmora::bench
