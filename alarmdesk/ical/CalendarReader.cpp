/*
 * Turns the bytes of an iCalendar file into task rows, with a reason in place of the row for an
 * item that cannot become a task. readCalendar() checks the text, has libical parse it and walks
 * the components of each calendar; mapItem() sends an item carrying the program's own kind
 * property to ownRow() and other events and to-dos to foreignRow(). Within that mapping a refusal
 * is an exception thrown by refuse() and caught in mapItem(), so one unusable item does not stop
 * the rest. Components and properties met on the way are borrowed from the parsed tree, which
 * readCalendar() frees at its end.
 */
#include "alarmdesk/ical/CalendarReader.h"

#include <libical/ical.h>
#include <QDateTime>
#include <QSet>
#include <QUrl>
#include <memory>

#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ical/CalendarNames.h"
#include "alarmdesk/ical/CalendarText.h"

namespace velmora::ical {

namespace {

constexpr int kLabelLength = 40;

// Meant for the root of the parsed tree only: freeing it frees the components below, so those are
// handled as plain pointers.
struct ComponentFree {
    void operator()(icalcomponent* component) const { icalcomponent_free(component); }
};
using Component = std::unique_ptr<icalcomponent, ComponentFree>;

// Why an item is left out; thrown inside the mapping of one item.
struct NotMapped {
    QString reason;
};

// Does not return, so code after a refusal can rely on the condition just tested. Call it only
// beneath mapItem(), whose try block catches the exception.
[[noreturn]] void refuse(const QString& reason) {
    throw NotMapped{reason};
}

QString text(const char* utf8) {
    return utf8 ? QString::fromUtf8(utf8) : QString();
}

// ---- properties ----------------------------------------------------------

icalproperty* first(icalcomponent* component, icalproperty_kind kind) {
    return icalcomponent_get_first_property(component, kind);
}

// libical keeps the position of such a walk inside the component, so a loop body must not start
// another property walk over the same component.
int countOf(icalcomponent* component, icalproperty_kind kind) {
    int count = 0;
    for (icalproperty* p = icalcomponent_get_first_property(component, kind); p;
         p = icalcomponent_get_next_property(component, kind)) {
        ++count;
    }
    return count;
}

// The first libical reading error of a component. A property without a
// value is only left out, as if absent.
QString errorIn(icalcomponent* component) {
    for (icalproperty* p = icalcomponent_get_first_property(component, ICAL_XLICERROR_PROPERTY); p;
         p = icalcomponent_get_next_property(component, ICAL_XLICERROR_PROPERTY)) {
        const QString error = text(icalproperty_get_xlicerror(p));
        if (!error.startsWith(u"No value for")) {
            return error;
        }
    }
    return {};
}

// The first libical reading error in the item or its alarms.
QString readingError(icalcomponent* item) {
    // Looks one level down, which is where alarms sit, and stops at the first error found.
    QString error = errorIn(item);
    for (icalcomponent* child = icalcomponent_get_first_component(item, ICAL_ANY_COMPONENT);
         child && error.isEmpty();
         child = icalcomponent_get_next_component(item, ICAL_ANY_COMPONENT)) {
        error = errorIn(child);
    }
    return error;
}

// The X- properties of the program's own files, by name.
QHash<QByteArray, QByteArray> ownProperties(icalcomponent* item) {
    // Names are stored in upper case to match the constants in CalendarNames.h. When a property is
    // repeated, the last value replaces the earlier ones.
    QHash<QByteArray, QByteArray> values;
    for (icalproperty* p = icalcomponent_get_first_property(item, ICAL_X_PROPERTY); p;
         p = icalcomponent_get_next_property(item, ICAL_X_PROPERTY)) {
        const char* name = icalproperty_get_x_name(p);
        const char* value = icalproperty_get_x(p);
        if (name && value && QByteArrayView(name).startsWith("X-VELMORA-")) {
            values.insert(QByteArray(name).toUpper(), QByteArray(value));
        }
    }
    return values;
}

// ---- times ---------------------------------------------------------------

// A DATE or DATE-TIME property read as a local moment.
struct Moment {
    // In the computer's own zone, so it can fall on another date than `written`.
    WallTime local;
    QDate written;  // the date as the file writes it (in its own zone)
    bool allDay = false;
};

// The file's own zone definitions come first, so a TZID it defines wins over a built-in zone of
// the same name. After that the name is tried as a plain zone name such as Europe/Paris, and last
// as libical's own prefixed TZID.
icaltimezone* zoneNamed(icalcomponent* calendar, const char* tzid) {
    if (icaltimezone* zone = icalcomponent_get_timezone(calendar, tzid)) {
        return zone;
    }
    if (icaltimezone* zone = icaltimezone_get_builtin_timezone(tzid)) {
        return zone;
    }
    return icaltimezone_get_builtin_timezone_from_tzid(tzid);
}

// QDateTime yields local time here, which is where an absolute moment becomes the computer's
// wall-clock time.
WallTime fromEpoch(time_t seconds) {
    return WallTime::fromDateTime(QDateTime::fromSecsSinceEpoch(qint64(seconds)));
}

// Reads four forms: a bare date takes `allDayTime`, a time with a TZID goes through that zone, a
// UTC time is converted, and a time with neither is kept as it stands. On a computer at UTC+8,
// 20240115T200000Z becomes 16 January 04:00 in `local`, while `written` stays 15 January. Refuses
// instead of returning an invalid moment.
Moment momentOf(icalproperty* property, icalcomponent* calendar, const QTime& allDayTime,
                const char* what) {
    icalvalue* value = property ? icalproperty_get_value(property) : nullptr;
    // A null property is refused here as well, so ownRow() can pass DTSTART on without looking
    // whether it exists.
    if (!value ||
        (icalvalue_isa(value) != ICAL_DATETIME_VALUE && icalvalue_isa(value) != ICAL_DATE_VALUE)) {
        refuse(QStringLiteral("%1不是日期或时间").arg(QString::fromLatin1(what)));
    }
    const icaltimetype t = icalvalue_isa(value) == ICAL_DATE_VALUE ? icalvalue_get_date(value)
                                                                   : icalvalue_get_datetime(value);
    Moment moment;
    moment.written = QDate(t.year, t.month, t.day);
    // Refuses an impossible date, such as 30 February, before its parts enter a conversion.
    if (!moment.written.isValid()) {
        refuse(QStringLiteral("%1的日期无效").arg(QString::fromLatin1(what)));
    }
    if (t.is_date) {
        moment.allDay = true;
        moment.local = WallTime::fromParts(t.year, t.month, t.day, allDayTime.hour(),
                                           allDayTime.minute(), allDayTime.second());
    } else if (icalparameter* tzid =
                   icalproperty_get_first_parameter(property, ICAL_TZID_PARAMETER);
               tzid && !icaltime_is_utc(t)) {
        const char* name = icalparameter_get_tzid(tzid);
        icaltimezone* zone = name ? zoneNamed(calendar, name) : nullptr;
        if (!zone) {
            refuse(QStringLiteral("未知的时区 %1").arg(text(name)));
        }
        moment.local = fromEpoch(icaltime_as_timet_with_zone(t, zone));
    } else if (icaltime_is_utc(t)) {
        moment.local = fromEpoch(icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone()));
    } else {
        // A floating time is a local time already.
        moment.local = WallTime::fromParts(t.year, t.month, t.day, t.hour, t.minute, t.second);
    }
    if (!moment.local.isValid()) {
        refuse(QStringLiteral("%1的时间无效").arg(QString::fromLatin1(what)));
    }
    return moment;
}

// "yyyyMMddTHHmmss", as the program writes its own moments: wall-clock
// parts, no time zone.
WallTime stampValue(const QByteArray& value) {
    // The positions below are fixed, so the length and the T are checked first. "20240115T093000"
    // then splits into 2024, 1, 15, 9, 30 and 0.
    if (value.size() != 15 || value.at(8) != 'T') {
        return {};
    }
    // toInt() would accept a sign and read "+9" as 9, so a field starting with one becomes -1,
    // like a field that is not a number.
    const auto number = [&](int from, int length) {
        bool ok = false;
        const int n = value.mid(from, length).toInt(&ok);
        return ok && value.at(from) != '+' && value.at(from) != '-' ? n : -1;
    };
    return WallTime::fromParts(number(0, 4), number(4, 2), number(6, 2), number(9, 2),
                               number(11, 2), number(13, 2));
}

// ---- the program's own files ----------------------------------------------

int numberValue(const QByteArray& value, int invalid) {
    // The caller chooses the value that marks unreadable input: ownRow() passes 0 for a month or
    // day and -2 for the ring length.
    bool ok = false;
    const int number = value.toInt(&ok);
    return ok ? number : invalid;
}

// Gives 0 for an unknown name, which ownRow() refuses; no kind in the table may therefore have the
// code 0.
int kindOf(const QByteArray& name) {
    static const QHash<QByteArray, int> kinds = {{"ALARM", TaskCodes::kAlarm},
                                                 {"PROGRAM", TaskCodes::kProgram},
                                                 {"POWEROFF", TaskCodes::kPowerOff},
                                                 {"COUNTDOWN", TaskCodes::kCountDown}};
    return kinds.value(name.toUpper(), 0);
}

// The -1 for an unknown or absent rule matches no case of the switch in ownRow() and so ends in
// its refusal.
int ruleOf(const QByteArray& name) {
    static const QHash<QByteArray, int> rules = {
        {"ONCE", TaskCodes::kOnce},     {"DAILY", TaskCodes::kDaily},
        {"WEEKLY", TaskCodes::kWeekly}, {"MONTHLY", TaskCodes::kMonthly},
        {"YEARLY", TaskCodes::kYearly}, {"INTERVAL", TaskCodes::kInterval}};
    return rules.value(name.toUpper(), -1);
}

// An unrecognised action becomes 0 in the row; unlike an unknown kind or rule, it is not refused
// here.
int powerOffOf(const QByteArray& name) {
    static const QHash<QByteArray, int> types = {{"SHUTDOWN", TaskCodes::kShutDown},
                                                 {"RESTART", TaskCodes::kRestart},
                                                 {"LOGOFF", TaskCodes::kLogOff}};
    return types.value(name.toUpper(), 0);
}

QString decoded(const QByteArray& value) {
    return QUrl::fromPercentEncoding(value);
}

// Restores a row from the program's own properties. The standard ones still supply the title and
// content when no exact copy is present, and DTSTART supplies the time of day of the daily to
// yearly rules.
TaskRow ownRow(icalcomponent* item, icalcomponent* calendar,
               const QHash<QByteArray, QByteArray>& x) {
    using namespace names;
    TaskRow row;
    row.clockType = kindOf(x.value(kKind));
    if (row.clockType == 0) {
        refuse(QStringLiteral("未知的任务种类 %1").arg(QString::fromLatin1(x.value(kKind))));
    }
    // Presence decides, not content: an empty exact copy still takes precedence over SUMMARY.
    row.name =
        x.contains(kTitle) ? decoded(x.value(kTitle)) : text(icalcomponent_get_summary(item));
    row.addDate = stampValue(x.value(kAdded));
    // Needed for every kind, so an item without a readable DTSTART is refused even when its moment
    // comes from elsewhere. Nine o'clock applies only if DTSTART is a bare date.
    const Moment start =
        momentOf(first(item, ICAL_DTSTART_PROPERTY), calendar, QTime(9, 0), "开始时间（DTSTART）");
    // A moment after the year 3000 comes apart from DTSTART.
    const WallTime moment = x.contains(kMoment) ? stampValue(x.value(kMoment)) : start.local;
    // A countdown has no rule and none of the fields filled below, so it is finished here, before
    // an absent rule would be refused.
    if (row.clockType == TaskCodes::kCountDown) {
        row.stopDate = moment;
        row.startTime = stampValue(x.value(kStart));
        return row;
    }
    row.roundType = ruleOf(x.value(kRule));
    row.lunar = x.value(kCalendar).toUpper() == "LUNAR";
    const WallTime::Parts time = start.local.parts();
    switch (row.roundType) {
        case TaskCodes::kOnce:
            row.stopDate = moment;
            break;
        case TaskCodes::kDaily:
        case TaskCodes::kWeekly:
        case TaskCodes::kMonthly:
        case TaskCodes::kYearly:
            // These rules keep only the clock time of DTSTART; which days they fall on comes from
            // the day list or the month and day below.
            row.stopDate = TaskRow::onZeroDay(time.hour, time.minute, time.second);
            break;
        case TaskCodes::kInterval:
            row.startTime = stampValue(x.value(kStart));
            // Text that is not a number gives 0 minutes.
            row.intervalMinutes = x.value(kInterval).toLongLong();
            break;
        default:
            refuse(QStringLiteral("未知的循环类型 %1").arg(QString::fromLatin1(x.value(kRule))));
    }
    if (row.roundType == TaskCodes::kWeekly || row.roundType == TaskCodes::kMonthly) {
        row.roundDays = QString::fromLatin1(x.value(kDays));
    }
    if (row.roundType == TaskCodes::kYearly) {
        // "8-15" gives month 8 and day 15. A value that does not split into exactly two parts
        // gives 0 for both, and a part that is not a number gives 0 for itself.
        const QList<QByteArray> parts = x.value(kYearDay).split('-');
        row.everyMonth = parts.size() == 2 ? numberValue(parts.at(0), 0) : 0;
        row.everyDay = parts.size() == 2 ? numberValue(parts.at(1), 0) : 0;
    }
    switch (row.clockType) {
        case TaskCodes::kAlarm:
            row.content = x.contains(kContent) ? decoded(x.value(kContent))
                                               : text(icalcomponent_get_description(item));
            // An unreadable length is refused with the row.
            row.ringSeconds = numberValue(x.value(kRing), -2);
            row.sound = decoded(x.value(kSound));
            break;
        case TaskCodes::kProgram:
            row.appPath = decoded(x.value(kProgram));
            break;
        case TaskCodes::kPowerOff:
            row.powerOffType = powerOffOf(x.value(kPowerOff));
            row.warn = x.value(kWarn) == "1";
            row.sound = decoded(x.value(kSound));
            break;
        default:
            break;
    }
    return row;
}

// ---- other programs' files ------------------------------------------------

bool isSet(const short* values) {
    // libical fills the unused slots of a BY array with this marker, so a marker in the first slot
    // means that the rule lacks the part.
    return values[0] != ICAL_RECURRENCE_ARRAY_MAX;
}

// The size bound matters for a completely filled array, which has no marker to end it.
QList<int> valuesOf(const short* values, int size) {
    QList<int> list;
    for (int i = 0; i < size && values[i] != ICAL_RECURRENCE_ARRAY_MAX; ++i) {
        list << values[i];
    }
    return list;
}

// Builds the stored form of a day list: ascending, without duplicates and with a comma after the
// last day too, so 4 and 2 become "2,4,".
QString dayText(const QSet<int>& days) {
    QList<int> sorted(days.begin(), days.end());
    std::sort(sorted.begin(), sorted.end());
    QString out;
    for (int day : sorted) {
        out += QString::number(day) + u',';
    }
    return out;
}

// The reminder moment of an item: its earliest alarm, or its own moment
// when it has none. Also the sound of an audio alarm that names a file.
struct Reminder {
    WallTime moment;
    QString sound;
};

// An event's alarms count from DTSTART, or from DTEND or DTSTART plus DURATION when related to the
// end. A to-do's `base` is its DUE, which serves as the end, and as the start too if it has no
// DTSTART. For an event from 10:00 to 11:00, a trigger of minus 15 minutes means 9:45, or 10:45
// when related to the end.
Reminder reminderOf(icalcomponent* item, icalcomponent* calendar, const Moment& base,
                    const QTime& allDayTime) {
    const bool todo = icalcomponent_isa(item) == ICAL_VTODO_COMPONENT;
    // What a relative trigger counts from.
    WallTime start = base.local;
    WallTime end = base.local;
    if (todo) {
        if (icalproperty* dtstart = first(item, ICAL_DTSTART_PROPERTY)) {
            start = momentOf(dtstart, calendar, allDayTime, "开始时间（DTSTART）").local;
        }
    } else if (icalproperty* dtend = first(item, ICAL_DTEND_PROPERTY)) {
        end = momentOf(dtend, calendar, allDayTime, "结束时间（DTEND）").local;
    } else if (icalproperty* duration = first(item, ICAL_DURATION_PROPERTY)) {
        end = base.local.addSecs(icaldurationtype_as_int(icalproperty_get_duration(duration)));
    }
    Reminder reminder{base.local, TaskCodes::defaultSoundName()};
    bool found = false;
    for (icalcomponent* alarm = icalcomponent_get_first_component(item, ICAL_VALARM_COMPONENT);
         alarm; alarm = icalcomponent_get_next_component(item, ICAL_VALARM_COMPONENT)) {
        icalproperty* triggerProperty = first(alarm, ICAL_TRIGGER_PROPERTY);
        // An alarm without a trigger is passed over entirely, its sound included.
        if (!triggerProperty) {
            continue;
        }
        const icaltriggertype trigger = icalproperty_get_trigger(triggerProperty);
        WallTime moment;
        // A trigger holds either an absolute time or a duration; a null time means the duration
        // applies.
        if (!icaltime_is_null_time(trigger.time)) {
            moment = momentOf(triggerProperty, calendar, allDayTime, "提醒时间（TRIGGER）").local;
        } else {
            icalparameter* related =
                icalproperty_get_first_parameter(triggerProperty, ICAL_RELATED_PARAMETER);
            const bool fromEnd = related && icalparameter_get_related(related) == ICAL_RELATED_END;
            moment = (fromEnd ? end : start).addSecs(icaldurationtype_as_int(trigger.duration));
        }
        if (!moment.isValid()) {
            refuse(QStringLiteral("提醒时间无效"));
        }
        // `found` lets the first alarm replace the item's own moment even when it is later: for an
        // item at 10:00 with one alarm ten minutes after, the result is 10:10. From then on only
        // an earlier alarm wins.
        if (!found || moment < reminder.moment) {
            reminder.moment = moment;
            found = true;
        }
        icalproperty* action = first(alarm, ICAL_ACTION_PROPERTY);
        icalproperty* attach = first(alarm, ICAL_ATTACH_PROPERTY);
        // The sound is chosen apart from the moment: the last audio alarm naming a local file
        // supplies it, even if another alarm is the earliest.
        if (action && attach && icalproperty_get_action(action) == ICAL_ACTION_AUDIO) {
            icalattach* file = icalproperty_get_attach(attach);
            if (file && icalattach_get_is_url(file)) {
                const QUrl url(text(icalattach_get_url(file)));
                if (url.isLocalFile() && !url.toLocalFile().isEmpty()) {
                    reminder.sound = url.toLocalFile();
                }
            }
        }
    }
    return reminder;
}

// Fills the rule of `row` from the item's RRULE; `origin` is the first
// occurrence's date as written, `ring` the local moment the alarm rings.
void applyRule(TaskRow& row, const icalrecurrencetype& r, const QDate& origin,
               const WallTime& ring) {
    if (r.count > 1) {
        refuse(QStringLiteral("重复规则只重复有限的次数（COUNT=%1）").arg(r.count));
    }
    // Tested before UNTIL and the BY parts, so a rule with a single occurrence becomes a one-time
    // task even when it carries parts that are refused below.
    if (r.count == 1) {
        row.roundType = TaskCodes::kOnce;
        row.stopDate = ring;
        return;
    }
    if (!icaltime_is_null_time(r.until)) {
        refuse(QStringLiteral("重复规则有截止日期（UNTIL）"));
    }
    // compare() returns 0 for equal names, so a nonzero result means another calendar system.
    if (r.rscale && *r.rscale &&
        QByteArrayView(r.rscale).compare("GREGORIAN", Qt::CaseInsensitive)) {
        refuse(QStringLiteral("重复规则使用其他历法（RSCALE=%1）").arg(text(r.rscale)));
    }
    if (isSet(r.by_set_pos)) {
        refuse(QStringLiteral("重复规则含 BYSETPOS"));
    }
    // A row holds one time of day, taken from the reminder, so these parts are refused even with a
    // single value.
    if (isSet(r.by_second) || isSet(r.by_minute) || isSet(r.by_hour)) {
        refuse(QStringLiteral("重复规则一天内有多个时间（BYHOUR/BYMINUTE/BYSECOND）"));
    }
    if (isSet(r.by_year_day) || isSet(r.by_week_no)) {
        refuse(QStringLiteral("重复规则含 BYYEARDAY 或 BYWEEKNO"));
    }
    const int interval = r.interval < 1 ? 1 : r.interval;
    const QDate ringDate = ring.date();
    // Days from the date written in the file to the local date of the reminder. An event on Monday
    // at 00:10 with an alarm 30 minutes before rings on Sunday at 23:40, giving -1; a zone
    // conversion can move the date as well.
    const int shift = int(origin.daysTo(ringDate));
    const WallTime::Parts time = ring.parts();
    const QList<int> byDay = valuesOf(r.by_day, ICAL_BY_DAY_SIZE);
    const QList<int> byMonthDay = valuesOf(r.by_month_day, ICAL_BY_MONTHDAY_SIZE);
    const QList<int> byMonth = valuesOf(r.by_month, ICAL_BY_MONTH_SIZE);
    for (int day : byDay) {
        // A plain MO has position 0, while 2MO, the second Monday, has position 2 and fits none of
        // the rules built below.
        if (icalrecurrencetype_day_position(short(day)) != 0) {
            refuse(QStringLiteral("重复规则含“第几个星期几”（BYDAY）"));
        }
    }
    const auto intervalRule = [&](qint64 minutes) {
        row.roundType = TaskCodes::kInterval;
        row.intervalMinutes = minutes;
        // The rule first falls due one period after its start.
        row.startTime = ring.addSecs(-minutes * 60);
    };
    // Moves each weekday by `shift`: Monday, 2, with -1 gives 1, Sunday. Sunday with -1 gives a
    // remainder of -1 in C++, which the added 7 turns into 6 and so into day 7, Saturday.
    const auto weeklyRule = [&](const QList<int>& weekDays) {
        QSet<int> days;
        for (int day : weekDays) {
            // Both count from Sunday = 1; the reminder may fall on another day.
            days.insert(((day - 1 + shift) % 7 + 7) % 7 + 1);
        }
        row.roundType = TaskCodes::kWeekly;
        row.roundDays = dayText(days);
        row.stopDate = TaskRow::onZeroDay(time.hour, time.minute, time.second);
    };
    // Weekdays can be moved by a day in a regular way, but days of a month cannot: the day before
    // the 1st is the 28th to the 31st, depending on the month. The monthly and yearly rules
    // therefore insist on the same date.
    const auto sameDay = [&] {
        if (shift != 0) {
            refuse(QStringLiteral("提醒时间与日程不在同一天"));
        }
    };
    switch (r.freq) {
        case ICAL_MINUTELY_RECURRENCE:
        case ICAL_HOURLY_RECURRENCE:
            if (!byDay.isEmpty() || !byMonthDay.isEmpty() || !byMonth.isEmpty()) {
                refuse(QStringLiteral("重复规则过于复杂"));
            }
            // Every 2 hours becomes 120 minutes; the product is computed in 64 bits.
            intervalRule(qint64(interval) * (r.freq == ICAL_HOURLY_RECURRENCE ? 60 : 1));
            return;
        case ICAL_DAILY_RECURRENCE:
            if (!byMonthDay.isEmpty() || !byMonth.isEmpty() || (!byDay.isEmpty() && interval > 1)) {
                refuse(QStringLiteral("重复规则过于复杂"));
            }
            // A daily rule limited to certain weekdays is the same as a weekly rule on those days.
            // With an interval above 1 the two differ, which the check above has refused.
            if (!byDay.isEmpty()) {
                QList<int> days;
                for (int day : byDay) {
                    days << int(icalrecurrencetype_day_day_of_week(short(day)));
                }
                weeklyRule(days);
            } else if (interval > 1) {
                // Every 2 days becomes 2880 minutes, counted from the reminder moment.
                intervalRule(qint64(interval) * 24 * 60);
            } else {
                row.roundType = TaskCodes::kDaily;
                row.stopDate = TaskRow::onZeroDay(time.hour, time.minute, time.second);
            }
            return;
        case ICAL_WEEKLY_RECURRENCE: {
            if (!byMonthDay.isEmpty() || !byMonth.isEmpty()) {
                refuse(QStringLiteral("重复规则过于复杂"));
            }
            QList<int> days;
            for (int day : byDay) {
                days << int(icalrecurrencetype_day_day_of_week(short(day)));
            }
            // Qt numbers Monday 1 to Sunday 7, the rows Sunday 1 to Saturday 7: Sunday gives 7 % 7
            // + 1 = 1 and Monday gives 2.
            const int originDay = origin.dayOfWeek() % 7 + 1;
            if (days.isEmpty()) {
                days << originDay;
            }
            if (interval > 1) {
                // A longer interval fits only as a fixed number of minutes from the start, so the
                // one weekday allowed is that of the start itself. Every 2 weeks then becomes
                // 20160 minutes.
                if (days != QList<int>{originDay}) {
                    refuse(QStringLiteral("每隔%1周在多个日子重复").arg(interval));
                }
                intervalRule(qint64(interval) * 7 * 24 * 60);
                return;
            }
            weeklyRule(days);
            return;
        }
        case ICAL_MONTHLY_RECURRENCE: {
            if (interval > 1) {
                refuse(QStringLiteral("每隔%1个月重复").arg(interval));
            }
            if (!byDay.isEmpty() || !byMonth.isEmpty()) {
                refuse(QStringLiteral("重复规则过于复杂"));
            }
            sameDay();
            QSet<int> days;
            for (int day : byMonthDay) {
                // Negative values count back from the end of the month, which a list of day
                // numbers cannot express.
                if (day < 1) {
                    refuse(QStringLiteral("重复规则从月末倒数（BYMONTHDAY=%1）").arg(day));
                }
                days.insert(day);
            }
            if (days.isEmpty()) {
                // Without BYMONTHDAY the rule repeats on the day of its start; sameDay() has made
                // sure that the reminder shares that date.
                days.insert(origin.day());
            }
            row.roundType = TaskCodes::kMonthly;
            row.roundDays = dayText(days);
            row.stopDate = TaskRow::onZeroDay(time.hour, time.minute, time.second);
            return;
        }
        case ICAL_YEARLY_RECURRENCE:
            if (interval > 1) {
                refuse(QStringLiteral("每隔%1年重复").arg(interval));
            }
            if (!byDay.isEmpty() || byMonth.size() > 1 || byMonthDay.size() > 1) {
                refuse(QStringLiteral("重复规则过于复杂"));
            }
            sameDay();
            row.roundType = TaskCodes::kYearly;
            // Whatever the rule leaves out comes from the start date: a bare yearly rule starting
            // on 15 August gives month 8 and day 15.
            row.everyMonth = byMonth.isEmpty() ? origin.month() : byMonth.constFirst();
            row.everyDay = byMonthDay.isEmpty() ? origin.day() : byMonthDay.constFirst();
            row.stopDate = TaskRow::onZeroDay(time.hour, time.minute, time.second);
            return;
        default:
            refuse(QStringLiteral("不支持的重复频率"));
    }
}

// Maps an event or to-do of another program to an alarm. A row holds one rule without exceptions
// or extra dates, so an item that has them is refused rather than turned into a task ringing on
// the wrong days. These checks come before the dates are read, so their reasons take precedence
// over an unreadable date.
TaskRow foreignRow(icalcomponent* item, icalcomponent* calendar, const QTime& allDayTime,
                   bool* allDay) {
    const bool todo = icalcomponent_isa(item) == ICAL_VTODO_COMPONENT;
    const icalproperty_status status = icalcomponent_get_status(item);
    if (status == ICAL_STATUS_CANCELLED) {
        refuse(QStringLiteral("已取消"));
    }
    if (todo && status == ICAL_STATUS_COMPLETED) {
        refuse(QStringLiteral("待办事项已完成"));
    }
    if (first(item, ICAL_RECURRENCEID_PROPERTY)) {
        refuse(QStringLiteral("是重复日程中单独修改的一次（RECURRENCE-ID）"));
    }
    if (first(item, ICAL_EXDATE_PROPERTY)) {
        refuse(QStringLiteral("重复规则有排除的日期（EXDATE）"));
    }
    if (first(item, ICAL_RDATE_PROPERTY)) {
        refuse(QStringLiteral("有附加的日期（RDATE）"));
    }
    if (first(item, ICAL_EXRULE_PROPERTY)) {
        refuse(QStringLiteral("有排除规则（EXRULE）"));
    }
    if (countOf(item, ICAL_RRULE_PROPERTY) > 1) {
        refuse(QStringLiteral("有多条重复规则"));
    }
    // A to-do is anchored at its deadline, an event at its start; reminderOf() relies on the same
    // distinction.
    icalproperty* baseProperty = first(item, todo ? ICAL_DUE_PROPERTY : ICAL_DTSTART_PROPERTY);
    if (!baseProperty) {
        refuse(todo ? QStringLiteral("待办事项没有截止时间（DUE）")
                    : QStringLiteral("没有开始时间（DTSTART）"));
    }
    const Moment base = momentOf(baseProperty, calendar, allDayTime,
                                 todo ? "截止时间（DUE）" : "开始时间（DTSTART）");
    *allDay = base.allDay;
    const Reminder reminder = reminderOf(item, calendar, base, allDayTime);

    TaskRow row;
    row.clockType = TaskCodes::kAlarm;
    row.name = text(icalcomponent_get_summary(item));
    row.content = text(icalcomponent_get_description(item));
    row.sound = reminder.sound;
    row.ringSeconds = 60;  // the alarm editor's first choice
    if (icalproperty* rrule = first(item, ICAL_RRULE_PROPERTY)) {
        // The rule's days refer to the date as the file writes it, while the time to ring is
        // local, so both are handed over.
        applyRule(row, icalproperty_get_rrule(rrule), base.written, reminder.moment);
    } else {
        row.roundType = TaskCodes::kOnce;
        row.stopDate = reminder.moment;
    }
    return row;
}

// Names the item for the user, by its title or, without one, by its position. Line breaks and runs
// of spaces in the title are collapsed first, so the label stays on one line.
QString labelOf(icalcomponent* item, int number) {
    QString summary = text(icalcomponent_get_summary(item)).simplified();
    if (summary.isEmpty()) {
        return QStringLiteral("第%1项").arg(number);
    }
    if (summary.size() > kLabelLength) {
        summary = summary.left(kLabelLength) + u'…';
    }
    return QStringLiteral("「%1」").arg(summary);
}

// Gives either a row or a reason. The label is made before the try block, so a refused item can
// still be named.
CalendarItem mapItem(icalcomponent* item, icalcomponent* calendar, int number,
                     const QTime& allDayTime) {
    CalendarItem mapped;
    mapped.label = labelOf(item, number);
    try {
        const icalcomponent_kind kind = icalcomponent_isa(item);
        if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) {
            refuse(QStringLiteral("不是日程或待办事项（%1）")
                       .arg(text(icalcomponent_kind_to_string(kind))));
        }
        // Checked before mapping, because a property libical could not read would otherwise look
        // merely absent, and a task could be built without it.
        if (const QString error = readingError(item); !error.isEmpty()) {
            refuse(QStringLiteral("内容无法读取：%1").arg(error));
        }
        const QHash<QByteArray, QByteArray> x = ownProperties(item);
        // The kind property alone decides; an item with other properties of the program but
        // without this one is read like any foreign item.
        mapped.row = x.contains(names::kKind)
                         ? ownRow(item, calendar, x)
                         : foreignRow(item, calendar, allDayTime, &mapped.allDay);
    } catch (const NotMapped& notMapped) {
        mapped.row.reset();
        mapped.reason = notMapped.reason;
    }
    return mapped;
}

// libical keeps the position of this walk in `calendar`, so mapping an item must not start another
// walk over the calendar's components.
void readOne(icalcomponent* calendar, const QTime& allDayTime, QList<CalendarItem>& items) {
    for (icalcomponent* item = icalcomponent_get_first_component(calendar, ICAL_ANY_COMPONENT);
         item; item = icalcomponent_get_next_component(calendar, ICAL_ANY_COMPONENT)) {
        // Zone definitions are not items; momentOf() reaches them through the calendar when a TZID
        // names one.
        if (icalcomponent_isa(item) == ICAL_VTIMEZONE_COMPONENT) {
            continue;
        }
        // The number counts on through all calendars of the file, since they share one list, and
        // skips zone definitions.
        items.append(mapItem(item, calendar, int(items.size()) + 1, allDayTime));
    }
}

}  // namespace

// A problem with the whole file goes into `error` and leaves the list empty; a problem with one
// item is kept in that item and does not set `error`.
CalendarRead readCalendar(const QByteArray& data, const QTime& allDayTime) {
    CalendarRead read;
    read.error = checkCalendarText(data);
    if (!read.error.isEmpty()) {
        return read;
    }
    // Errors are reported in the components, never by ending the process.
    icalerror_set_errors_are_fatal(0);
    // libical reads up to the terminating zero byte, which QByteArray supplies after its data.
    const Component root(icalparser_parse_string(data.constData()));
    if (!root) {
        read.error = QStringLiteral("无法读取日历文件");
        return read;
    }
    // A file with one calendar has it as the root; several calendars come wrapped in an outer
    // component, whose children are read in file order.
    if (icalcomponent_isa(root.get()) == ICAL_VCALENDAR_COMPONENT) {
        readOne(root.get(), allDayTime, read.items);
    } else {
        for (icalcomponent* calendar =
                 icalcomponent_get_first_component(root.get(), ICAL_VCALENDAR_COMPONENT);
             calendar;
             calendar = icalcomponent_get_next_component(root.get(), ICAL_VCALENDAR_COMPONENT)) {
            readOne(calendar, allDayTime, read.items);
        }
    }
    return read;
}

}  // namespace velmora::ical
