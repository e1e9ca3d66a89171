/*
 * Holds one task between the database and a calendar file, and decides which columns it is stored
 * in and whether it may be imported. read fills a row from a record, and columns turns a row back
 * into name and value pairs for its kind and rule. write passes those pairs to a RecordSet, while
 * a plain insert can use them directly. Call refusal before storing a row from outside, since
 * columns checks little beyond the dates it writes.
 */
#include "alarmdesk/ical/TaskRow.h"

#include <QDate>
#include <QRegularExpression>
#include <algorithm>
#include <iterator>
#include <limits>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

namespace velmora::ical {

namespace {

// The lengths the alarm editor offers, in seconds (-1: the window alone,
// 0: until stopped).
constexpr int kRingLengths[] = {-1, 0, 30, 60, 300, 600, 900};

QString column(const char* name) {
    return QString::fromLatin1(name);
}

// A date-time column's stored text; an invalid moment is refused, as
// RecordSet refuses it.
QVariant moment(const WallTime& value) {
    if (!value.isValid()) {
        throw DatabaseError(QStringLiteral("日期时间无效"));
    }
    return value.toText();
}

// A day list as the pickers write it: each day followed by a comma, every
// day within [first, last].
bool validDays(const QString& text, int first, int last) {
    // The last comma is required: "1,3," matches, while "1,3" and an empty text do not.
    static const QRegularExpression shape(QStringLiteral("^(\\d{1,2},)+$"));
    if (!shape.match(text).hasMatch()) {
        return false;
    }
    const DayList days = DayList::parse(text);
    // The shape allows any number of one or two digits, such as 99, so each day is also held to
    // the range of its rule.
    for (int day : days.items()) {
        if (day < first || day > last) {
            return false;
        }
    }
    return true;
}

bool validYearDay(int month, int day, bool lunar) {
    // The month is checked first because the QDate below needs a real one. As 2000 is a leap year,
    // 29 February passes, but 30 February and 31 April do not.
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    // Any lunar month may have 30 days; a Gregorian date must exist in a leap year.
    return lunar ? day <= 30 : day <= QDate(2000, month, 1).daysInMonth();
}

}  // namespace

// Puts a bare time of day on one fixed date, so that two such values differ only in their time.
WallTime TaskRow::onZeroDay(int hour, int minute, int second) {
    return WallTime::fromParts(1899, 12, 30, hour, minute, second);
}

// Only the kind can make this fail. The other columns are taken as they come, including an unknown
// rule or an invalid date, so a returned row is not yet a checked one.
std::optional<TaskRow> TaskRow::read(const RecordSet& record) {
    using namespace StoredValue;
    TaskRow row;
    row.clockType = toInt32(record.value(column("clock_type")));
    switch (row.clockType) {
        case TaskCodes::kAlarm:
        case TaskCodes::kProgram:
        case TaskCodes::kPowerOff:
        case TaskCodes::kCountDown:
            break;
        default:
            return std::nullopt;
    }
    row.name = toText(record.value(column("clock_name")));
    row.roundType = toInt32(record.value(column("round_type")));
    row.lunar = toBool(record.value(column("bCalendarType")));
    row.stopDate = toWallTime(record.value(column("stop_date")));
    row.roundDays = toText(record.value(column("round_days")));
    row.everyMonth = toInt32(record.value(column("every_month")));
    row.everyDay = toInt32(record.value(column("every_day")));
    row.startTime = toWallTime(record.value(column("start_time")));
    row.intervalMinutes = toInt32(record.value(column("interval_Miniter")));
    row.content = toText(record.value(column("clock_content")));
    row.sound = toText(record.value(column("warm_voice")));
    row.ringSeconds = toInt32(record.value(column("warm_sec")));
    row.appPath = toText(record.value(column("appPath")));
    row.warn = toInt32(record.value(column("bringForwardWarm"))) != 0;
    row.powerOffType = toInt32(record.value(column("poffType")));
    row.addDate = toWallTime(record.value(column("addDate")));
    return row;
}

// Lists only the columns that the kind and rule use, so the others are left to the table. The
// order is fixed for a given combination, which lets insertRows reuse a statement for rows with
// the same columns. Throws DatabaseError if a date it has to write is invalid.
QList<std::pair<QString, QVariant>> TaskRow::columns() const {
    QList<std::pair<QString, QVariant>> out;
    const auto set = [&out](const char* name, const QVariant& value) {
        out.append({column(name), value});
    };
    // Without a valid addDate the column is left out instead of failing the whole row.
    if (addDate.isValid()) {
        set("addDate", moment(addDate));
    }
    // A countdown is stored as a one-time task whatever roundType says, and it returns before the
    // rule and kind columns below.
    if (clockType == TaskCodes::kCountDown) {
        // What the countdown editor writes.
        set("clock_name", name);
        set("clock_type", clockType);
        set("round_type", int(TaskCodes::kOnce));
        set("start_time", moment(startTime));
        set("stop_date", moment(stopDate));
        return out;
    }
    // What the alarm, program and power-off editors write.
    set("clock_type", clockType);
    set("clock_name", name);
    set("round_type", roundType);
    set("bCalendarType", lunar ? 1 : 0);
    switch (roundType) {
        case TaskCodes::kOnce:
        case TaskCodes::kDaily:
            set("stop_date", moment(stopDate));
            break;
        case TaskCodes::kWeekly:
        case TaskCodes::kMonthly:
            set("stop_date", moment(stopDate));
            set("round_days", roundDays);
            break;
        case TaskCodes::kYearly:
            set("every_month", everyMonth);
            set("every_day", everyDay);
            set("stop_date", moment(stopDate));
            break;
        // No stop_date is written for this rule. The cast to int keeps the value because refusal
        // turns away intervals above 2147483647.
        case TaskCodes::kInterval:
            set("start_time", moment(startTime));
            set("interval_Miniter", int(intervalMinutes));
            break;
        default:
            break;
    }
    switch (clockType) {
        case TaskCodes::kAlarm:
            set("clock_content", content);
            set("warm_voice", sound);
            set("warm_sec", ringSeconds);
            break;
        case TaskCodes::kProgram:
            set("appPath", appPath);
            break;
        case TaskCodes::kPowerOff:
            set("clock_content", QStringLiteral(""));
            set("warm_voice", sound);
            set("bringForwardWarm", warn ? 1 : 0);
            set("poffType", powerOffType);
            break;
        default:
            break;
    }
    return out;
}

// Uses the same list as the direct insert, so both ways of importing store the same values.
void TaskRow::write(RecordSet& record) const {
    for (const auto& [name, value] : columns()) {
        record.setValue(name, value);
    }
}

// Returns an empty string for a row that may be stored, otherwise the first problem found: title,
// then kind, then rule. The current time matters only to countdowns and one-time tasks. A
// repeating rule may carry a past stopDate, since firstOccurrence takes just the time of day from
// it.
QString TaskRow::refusal(const WallTime& now) const {
    if (name.isEmpty()) {
        return QStringLiteral("没有标题");
    }
    if (clockType == TaskCodes::kCountDown) {
        if (!stopDate.isValid() || !startTime.isValid()) {
            return QStringLiteral("倒计时的时间无效");
        }
        // A moment equal to now is still accepted; only an earlier one is refused.
        if (stopDate < now) {
            return QStringLiteral("时间不能早于当前（%1）").arg(stopDate.toText());
        }
        return {};
    }
    switch (clockType) {
        case TaskCodes::kAlarm:
            // The length must be one of the listed values, not merely lie between them: 60 passes,
            // 45 does not.
            if (std::find(std::begin(kRingLengths), std::end(kRingLengths), ringSeconds) ==
                std::end(kRingLengths)) {
                return QStringLiteral("响铃时长无效（%1秒）").arg(ringSeconds);
            }
            break;
        case TaskCodes::kProgram:
            if (appPath.isEmpty()) {
                return QStringLiteral("没有目标程序");
            }
            break;
        case TaskCodes::kPowerOff:
            if (powerOffType < TaskCodes::kShutDown || powerOffType > TaskCodes::kLogOff) {
                return QStringLiteral("关机方式无效");
            }
            break;
        default:
            return QStringLiteral("任务种类无效");
    }
    switch (roundType) {
        case TaskCodes::kOnce:
            if (!stopDate.isValid()) {
                return QStringLiteral("到期时间无效");
            }
            if (stopDate < now) {
                return QStringLiteral("时间不能早于当前（%1）").arg(stopDate.toText());
            }
            return {};
        case TaskCodes::kDaily:
            return stopDate.isValid() ? QString() : QStringLiteral("到期时间无效");
        case TaskCodes::kWeekly:
            if (!validDays(roundDays, 1, 7)) {
                return QStringLiteral("每周的日子无效");
            }
            return stopDate.isValid() ? QString() : QStringLiteral("到期时间无效");
        case TaskCodes::kMonthly:
            // Day 31 is valid although some months lack it; firstOccurrence finds no match in
            // those and moves on to a month that has it.
            if (!validDays(roundDays, 1, lunar ? 30 : 31)) {
                return QStringLiteral("每月的日子无效");
            }
            return stopDate.isValid() ? QString() : QStringLiteral("到期时间无效");
        case TaskCodes::kYearly:
            if (!validYearDay(everyMonth, everyDay, lunar)) {
                return QStringLiteral("每年的日期无效");
            }
            return stopDate.isValid() ? QString() : QStringLiteral("到期时间无效");
        case TaskCodes::kInterval:
            if (intervalMinutes < 1) {
                return QStringLiteral("间隔时间不能小于1分钟");
            }
            // The limit of 2147483647 minutes is 1491308 days of 1440 minutes plus 127 minutes,
            // the 2 hours 7 minutes in the message.
            if (intervalMinutes > std::numeric_limits<qint32>::max()) {
                return QStringLiteral("间隔时间不能超过1491308天2小时7分钟");
            }
            return startTime.isValid() ? QString() : QStringLiteral("起始时间无效");
        default:
            return QStringLiteral("循环类型无效");
    }
}

}  // namespace velmora::ical
