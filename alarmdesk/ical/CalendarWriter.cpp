/*
 * Turns each task into one VEVENT and joins the texts under a hand-written VCALENDAR header. An
 * event says the same thing twice: standard properties (start, recurrence, alarms) give other
 * programs an approximation, while X- properties hold the task's own fields, including what the
 * standard part cannot express, such as lunar rules. eventText builds the libical component, lets
 * the helpers fill it, prints it and frees it. Values that libical cannot write or carry are left
 * out of the standard part or replaced there, and go into X- properties as plain stamps or
 * percent-encoded text.
 */
#include "alarmdesk/ical/CalendarWriter.h"

#include <libical/ical.h>
#include <QUrl>
#include <algorithm>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/ical/CalendarNames.h"
#include "alarmdesk/ical/Occurrence.h"

namespace velmora::ical {

namespace {

constexpr int kLastYear = 3000;
// Sunday sits at index 0; dayList subtracts its offset from the stored day to get here.
const char* const kWeekDays[] = {"SU", "MO", "TU", "WE", "TH", "FR", "SA"};

// The zone stays unset from the null time, so the value is written as a floating local time,
// without a Z or a TZID.
icaltimetype localTime(const WallTime& moment) {
    const WallTime::Parts p = moment.parts();
    icaltimetype t = icaltime_null_time();
    t.year = p.year;
    t.month = p.month;
    t.day = p.day;
    t.hour = p.hour;
    t.minute = p.minute;
    t.second = p.second;
    t.is_date = 0;
    return t;
}

// "yyyyMMddTHHmmss" of the wall-clock parts.
QByteArray stamp(const WallTime& moment) {
    // Each field is padded with zeros: 7 March 2025, 08:05:00 becomes 20250307T080500.
    const WallTime::Parts p = moment.parts();
    return QStringLiteral("%1%2%3T%4%5%6")
        .arg(p.year, 4, 10, QChar(u'0'))
        .arg(p.month, 2, 10, QChar(u'0'))
        .arg(p.day, 2, 10, QChar(u'0'))
        .arg(p.hour, 2, 10, QChar(u'0'))
        .arg(p.minute, 2, 10, QChar(u'0'))
        .arg(p.second, 2, 10, QChar(u'0'))
        .toLatin1();
}

// An empty value is left out: libical reads an empty property as an error.
void addX(icalcomponent* component, const char* name, const QByteArray& value) {
    if (value.isEmpty()) {
        return;
    }
    icalproperty* property = icalproperty_new_x(value.constData());
    icalproperty_set_x_name(property, name);
    // The component owns the property from here on and frees it with itself.
    icalcomponent_add_property(component, property);
}

// Characters the TEXT escaping does not carry through (a carriage return is
// dropped, a NUL ends the text).
bool needsCopy(const QString& text) {
    return std::any_of(text.begin(), text.end(), [](QChar c) {
        return (c.unicode() < 0x20 && c != u'\n' && c != u'\t') || c.unicode() == 0x7f;
    });
}

// `make` is the libical constructor of the standard property. When the text holds control
// characters, the untouched original goes along percent-encoded under `copyName`, because the
// standard property alone would lose them.
void addText(icalcomponent* event, icalproperty* (*make)(const char*), const char* copyName,
             const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    icalcomponent_add_property(event, make(text.toUtf8().constData()));
    if (needsCopy(text)) {
        addX(event, copyName, QUrl::toPercentEncoding(text));
    }
}

QByteArray kindName(int clockType) {
    switch (clockType) {
        case TaskCodes::kAlarm:
            return "ALARM";
        case TaskCodes::kProgram:
            return "PROGRAM";
        case TaskCodes::kPowerOff:
            return "POWEROFF";
        default:
            return "COUNTDOWN";
    }
}

// The value indexes the table directly, so the order of the names must stay in step with the round
// type codes; 2 gives "WEEKLY". A value out of range is written as "ONCE".
QByteArray ruleName(int roundType) {
    static const char* const names[] = {"ONCE", "DAILY", "WEEKLY", "MONTHLY", "YEARLY", "INTERVAL"};
    return roundType >= 0 && roundType < 6 ? names[roundType] : "ONCE";
}

QByteArray powerOffName(int type) {
    switch (type) {
        case TaskCodes::kRestart:
            return "RESTART";
        case TaskCodes::kLogOff:
            return "LOGOFF";
        default:
            return "SHUTDOWN";
    }
}

// Gives the BYDAY or BYMONTHDAY list, sorted and without duplicates. Week days 3, 1, 3 with offset
// 1 become "SU,TU". For month days the offset plays no part. The result is empty when no day is
// usable, and the caller then drops the whole rule.
QByteArray dayList(const QString& stored, int offset, bool weekDays) {
    QList<int> days = DayList::parse(stored).items();
    std::sort(days.begin(), days.end());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    QByteArrayList parts;
    for (int day : days) {
        // Days no picker writes are left out here; the import refuses them.
        if (weekDays && day >= offset && day < offset + 7) {
            parts << kWeekDays[day - offset];
        } else if (!weekDays && day >= 1 && day <= 31) {
            parts << QByteArray::number(day);
        }
    }
    return parts.join(',');
}

// libical holds INTERVAL in 16 bits: a long period is said in hours, days or
// weeks when it divides evenly, else not at all.
QByteArray intervalRule(qint64 minutes) {
    static const std::pair<const char*, qint64> units[] = {
        {"MINUTELY", 1}, {"HOURLY", 60}, {"DAILY", 24 * 60}, {"WEEKLY", 7 * 24 * 60}};
    // The first unit that fits wins, smallest first. 90 minutes stay MINUTELY with 90; 43200
    // minutes exceed 32767 and become HOURLY with 720; 32769 is too large for minutes and not
    // divisible by 60, so it gives no rule. Zero and negative periods give none either.
    for (const auto& [name, length] : units) {
        if (minutes >= 1 && minutes % length == 0 && minutes / length <= 32767) {
            return QByteArray("FREQ=") + name + ";INTERVAL=" + QByteArray::number(minutes / length);
        }
    }
    return {};
}

// The standard recurrence of a rule; empty for one-time tasks and lunar rules.
QByteArray recurrence(const TaskRow& row) {
    switch (row.roundType) {
        case TaskCodes::kDaily:
            return "FREQ=DAILY";
        case TaskCodes::kWeekly: {
            const QByteArray days = dayList(row.roundDays, 1, true);
            // Without BYDAY the rule would repeat on the week day of DTSTART, a day the task does
            // not name, so no rule is written at all.
            return days.isEmpty() ? QByteArray() : "FREQ=WEEKLY;BYDAY=" + days;
        }
        case TaskCodes::kMonthly: {
            const QByteArray days = row.lunar ? QByteArray() : dayList(row.roundDays, 0, false);
            return days.isEmpty() ? QByteArray() : "FREQ=MONTHLY;BYMONTHDAY=" + days;
        }
        case TaskCodes::kYearly:
            // A lunar month and day would be read as Gregorian ones here; they travel only in the
            // X- properties.
            return row.lunar ? QByteArray()
                             : "FREQ=YEARLY;BYMONTH=" + QByteArray::number(row.everyMonth) +
                                   ";BYMONTHDAY=" + QByteArray::number(row.everyDay);
        case TaskCodes::kInterval:
            return intervalRule(row.intervalMinutes);
        default:
            return {};
    }
}

// The moment other programs show: the first time the task rings.
WallTime firstMoment(const TaskRow& row, const WallTime& now) {
    if (row.clockType == TaskCodes::kCountDown || row.roundType == TaskCodes::kOnce) {
        return row.stopDate;
    }
    if (row.roundType == TaskCodes::kInterval) {
        // The rule first falls due one period after its start.
        return row.startTime.addSecs(row.intervalMinutes * 60);
    }
    const WallTime first = firstOccurrence(row, now.date());
    if (first.isValid()) {
        return first;
    }
    // With no occurrence found, the event still needs a start: today's date with the task's time
    // of day, taken from stopDate.
    const WallTime::Parts day = now.parts();
    const WallTime::Parts time = row.stopDate.parts();
    return WallTime::fromParts(day.year, day.month, day.day, time.hour, time.minute, time.second);
}

// The null time makes the trigger a relative one, counted from the event's start: 0 fires at the
// start, -60 a minute before. The caller owns the result until it adds it to an event.
icalcomponent* alarm(icalproperty_action action, int offsetSeconds) {
    icalcomponent* valarm = icalcomponent_new(ICAL_VALARM_COMPONENT);
    icalcomponent_add_property(valarm, icalproperty_new_action(action));
    icaltriggertype trigger;
    trigger.time = icaltime_null_time();
    trigger.duration = icaldurationtype_from_int(offsetSeconds);
    icalcomponent_add_property(valarm, icalproperty_new_trigger(trigger));
    return valarm;
}

void addAlarms(icalcomponent* event, const TaskRow& row) {
    // A warned power-off opens its window a minute early.
    const bool early = row.clockType == TaskCodes::kPowerOff && row.warn;
    icalcomponent* display = alarm(ICAL_ACTION_DISPLAY, early ? -60 : 0);
    icalcomponent_add_property(display,
                               icalproperty_new_description(row.name.toUtf8().constData()));
    icalcomponent_add_component(event, display);
    // A power-off without a warning gets no sound. The default sound gets no audio alarm either,
    // though addOwnProperties still records its name.
    const bool hasSound = row.clockType == TaskCodes::kAlarm || early;
    if (hasSound && !row.sound.isEmpty() && row.sound != TaskCodes::defaultSoundName()) {
        icalcomponent* audio = alarm(ICAL_ACTION_AUDIO, early ? -60 : 0);
        icalattach* attach = icalattach_new_from_url(
            QUrl::fromLocalFile(row.sound).toString(QUrl::FullyEncoded).toUtf8().constData());
        icalcomponent_add_property(audio, icalproperty_new_attach(attach));
        // The property holds its own reference to the attachment, so the one from its creation
        // must be given back or it leaks.
        icalattach_unref(attach);
        icalcomponent_add_component(event, audio);
    }
}

bool writable(const WallTime& moment) {
    return moment.isValid() && moment.parts().year <= kLastYear;
}

void addOwnProperties(icalcomponent* event, const TaskRow& row) {
    using namespace names;
    addX(event, kKind, kindName(row.clockType));
    if (row.addDate.isValid()) {
        addX(event, kAdded, stamp(row.addDate));
    }
    // eventText shows such a moment as now, because it lies past the last writable year. The true
    // one is kept here, or it would be lost.
    const bool once = row.clockType == TaskCodes::kCountDown || row.roundType == TaskCodes::kOnce;
    if (once && row.stopDate.isValid() && !writable(row.stopDate)) {
        addX(event, kMoment, stamp(row.stopDate));
    }
    if (row.clockType == TaskCodes::kCountDown) {
        addX(event, kStart, stamp(row.startTime));
        // A countdown has no rule, sound or program to record, so everything below is skipped.
        return;
    }
    addX(event, kRule, ruleName(row.roundType));
    if (row.lunar) {
        addX(event, kCalendar, "LUNAR");
    }
    switch (row.roundType) {
        case TaskCodes::kWeekly:
        case TaskCodes::kMonthly:
            // The stored list goes out as it is, unlike the sorted and filtered one in the
            // recurrence, so that days dropped there remain visible to a reader.
            addX(event, kDays, row.roundDays.toLatin1());
            break;
        case TaskCodes::kYearly:
            addX(event, kYearDay,
                 QByteArray::number(row.everyMonth) + '-' + QByteArray::number(row.everyDay));
            break;
        case TaskCodes::kInterval:
            // DTSTART is already one period later than this, so the start has to be written
            // separately.
            addX(event, kStart, stamp(row.startTime));
            addX(event, kInterval, QByteArray::number(row.intervalMinutes));
            break;
        default:
            break;
    }
    switch (row.clockType) {
        case TaskCodes::kAlarm:
            addX(event, kRing, QByteArray::number(row.ringSeconds));
            // Percent-encoding keeps the value plain ASCII, whatever characters the path contains.
            addX(event, kSound, QUrl::toPercentEncoding(row.sound));
            break;
        case TaskCodes::kProgram:
            addX(event, kProgram, QUrl::toPercentEncoding(row.appPath));
            break;
        case TaskCodes::kPowerOff:
            addX(event, kPowerOff, powerOffName(row.powerOffType));
            addX(event, kWarn, row.warn ? "1" : "0");
            addX(event, kSound, QUrl::toPercentEncoding(row.sound));
            break;
        default:
            break;
    }
}

QByteArray eventText(const ExportTask& task, const WallTime& now, const icaltimetype& dtstamp) {
    const TaskRow& row = task.row;
    icalcomponent* event = icalcomponent_new(ICAL_VEVENT_COMPONENT);
    // The UID depends on the task's id alone, so exporting the same task again yields the same
    // UID.
    icalcomponent_add_property(
        event, icalproperty_new_uid(
                   QByteArray("velmora-alarmdesk-" + QByteArray::number(task.id)).constData()));
    icalcomponent_add_property(event, icalproperty_new_dtstamp(dtstamp));
    addText(event, icalproperty_new_summary, names::kTitle, row.name);
    if (row.clockType == TaskCodes::kAlarm && !row.content.isEmpty()) {
        addText(event, icalproperty_new_description, names::kContent, row.content);
    }
    // libical writes no date after the year 3000: a later first moment (a
    // period of millennia) shows as now.
    const WallTime first = firstMoment(row, now);
    // The same test in addOwnProperties decides whether the real moment of a one-time task is
    // saved, so the two must agree.
    icalcomponent_add_property(event,
                               icalproperty_new_dtstart(localTime(writable(first) ? first : now)));
    if (const QByteArray rule = recurrence(row); !rule.isEmpty()) {
        icalcomponent_add_property(event,
                                   icalproperty_new_rrule(icalrecurrencetype_from_string(rule)));
    }
    addAlarms(event, row);
    addOwnProperties(event, row);
    // The _r variant returns a buffer that the caller must free, so the text is copied into
    // `bytes` first. Freeing the event also frees the properties and alarms added to it.
    char* text = icalcomponent_as_ical_string_r(event);
    QByteArray bytes(text);
    icalmemory_free_buffer(text);
    icalcomponent_free(event);
    return bytes;
}

}  // namespace

QByteArray writeCalendar(const QList<ExportTask>& tasks, const WallTime& now) {
    // Computed once in UTC, so the events of one export share the same DTSTAMP, while their start
    // times stay local.
    const icaltimetype dtstamp = icaltime_from_timet_with_zone(now.toDateTime().toSecsSinceEpoch(),
                                                               0, icaltimezone_get_utc_timezone());
    QByteArray out(
        "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Velmora//alarmdesk//ZH\r\n"
        "CALSCALE:GREGORIAN\r\n");
    for (const ExportTask& task : tasks) {
        // The text from libical already ends in a line break, so events can be joined directly. An
        // empty task list still gives a complete calendar without events.
        out += eventText(task, now, dtstamp);
    }
    out += "END:VCALENDAR\r\n";
    return out;
}

}  // namespace velmora::ical
