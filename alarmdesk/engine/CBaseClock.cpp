/*
 * Holds one task's schedule and decides when it falls due. Loading copies the row into fields and
 * derives two caches from them, the parts of the stop moment and the day list, which the match
 * then reads every second. A postponement never alters the rule: it is a span in seconds
 * subtracted from the evaluated moment before matching. LastDueIn answers the same question
 * backwards over a skipped stretch of time and must stay in step with IsTimeUp and matchesRule. A
 * firing, on time or late, records the moment from which Delay later counts.
 */
#include "alarmdesk/engine/CBaseClock.h"

#include <algorithm>
#include <optional>

#include "alarmdesk/calendar/CCalendar.h"
#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/DatabaseError.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

namespace {

// A postponement shorter than this is ignored by the match.
constexpr qint64 kDelayThreshold = 10;

// The row key names exactly one row; Access random numbering makes negative
// keys, so any 32-bit integer is one.
int readId(const RecordSet& record) {
    const QVariant value = record.value(QStringLiteral("ID"));
    const std::optional<qint32> id = StoredValue::toRowId(value);
    if (!id) {
        // A row without a usable key cannot be updated or removed later, so loading stops instead
        // of falling back to some default id.
        throw DatabaseError(QStringLiteral("ID 无效：%1").arg(value.toString()));
    }
    return *id;
}

bool sameTime(const WallTime::Parts& a, const WallTime::Parts& b) {
    return a.hour == b.hour && a.minute == b.minute && a.second == b.second;
}

}  // namespace

CBaseClock::CBaseClock(const Clock& clock, CClockManager* manager)
    : m_clock(clock), m_manager(manager) {
    // Keeps the cached parts equal to the stop date from the start, before any row is loaded.
    m_stopParts = m_dtStopDate.parts();
}

CBaseClock::~CBaseClock() = default;

void CBaseClock::Execute() {}

QString CBaseClock::KindName() const {
    return TaskCodes::clockTypeName(m_nClockType);
}

QStringList CBaseClock::DrawInfo() const {
    return {};
}

// Firing state and the last handled occurrence are left alone, so a reload does not make the task
// forget them. A throw part-way leaves the fields assigned so far changed, with the postponement
// already cleared.
void CBaseClock::LoadFromRecord(const RecordSet& record) {
    using namespace StoredValue;
    m_spanDelay = 0;
    m_nID = readId(record);
    m_rowDigest = record.rowDigest();
    m_strName = toText(record.value(QStringLiteral("clock_name")));
    m_nClockType = toInt32(record.value(QStringLiteral("clock_type")));
    m_nState = toInt32(record.value(QStringLiteral("state")));
    m_dtAddDate = toWallTime(record.value(QStringLiteral("addDate")));
    m_nWarmSec = toInt32(record.value(QStringLiteral("warm_sec")));
    m_bCalendarType = toBool(record.value(QStringLiteral("bCalendarType")));
    m_strWarmVoice = toText(record.value(QStringLiteral("warm_voice")));
    m_nRoundType = toInt32(record.value(QStringLiteral("round_type")));
    // A reload after an edit may change the rule: fields of other rules go back
    // to their initial values.
    m_dtStopDate = WallTime::zero();
    m_strRoundDays.clear();
    m_nEveryMonth = 0;
    m_nEveryDay = 0;
    m_dtStartTime = WallTime::zero();
    m_nIntervalMinutes = 0;
    // Reads only the columns that the rule uses. An unknown rule keeps the reset values and never
    // matches.
    switch (m_nRoundType) {
        case TaskCodes::kOnce:
        case TaskCodes::kDaily:
            m_dtStopDate = toWallTime(record.value(QStringLiteral("stop_date")));
            break;
        case TaskCodes::kWeekly:
        case TaskCodes::kMonthly:
            m_dtStopDate = toWallTime(record.value(QStringLiteral("stop_date")));
            m_strRoundDays = toText(record.value(QStringLiteral("round_days")));
            break;
        case TaskCodes::kYearly:
            m_dtStopDate = toWallTime(record.value(QStringLiteral("stop_date")));
            m_nEveryMonth = toInt32(record.value(QStringLiteral("every_month")));
            m_nEveryDay = toInt32(record.value(QStringLiteral("every_day")));
            break;
        case TaskCodes::kInterval:
            m_dtStartTime = toWallTime(record.value(QStringLiteral("start_time")));
            m_nIntervalMinutes = toInt32(record.value(QStringLiteral("interval_Miniter")));
            break;
        default:
            break;
    }
    // Both caches must be rebuilt after the fields above, or the match would go on using the
    // previous schedule.
    m_stopParts = m_dtStopDate.parts();
    m_days = DayList::parse(m_strRoundDays);
}

int CBaseClock::IsTimeUp(const QDateTime& now) {
    const WallTime wallNow = WallTime::fromDateTime(now);
    // Goes through the virtual overload, so a subclass's own match applies here as well.
    return IsTimeUp(
        MatchContext::make(wallNow, m_clock.wallNow(), MatchContext::lunarDateOf(wallNow)));
}

int CBaseClock::IsTimeUp(const MatchContext& context) {
    bool due = false;
    if (m_spanDelay > kDelayThreshold) {
        // Moves the evaluated second back by the postponement and compares that with the unchanged
        // rule. For a daily 08:00:00 task with a span of 320 seconds, the pass at 08:05:20 is
        // matched as 08:00:00. The lunar date stays that of the unshifted day.
        const WallTime t = context.now.addSecs(-m_spanDelay);
        due = matchesRule(t, t.parts(), context.lunarToday);
    } else {
        due = matchesRule(context.now, context.nowParts, context.lunarToday);
    }
    if (!due) {
        return 0;
    }
    // Records the context's current time, not the evaluated second, because a postponement is
    // counted from the actual firing.
    m_dtLastFire = context.current;
    m_bFired = true;
    m_nLateSeconds = 0;
    return 1;
}

void CBaseClock::FireLate(const WallTime& fellDue, const WallTime& now) {
    // A postponement adds the time since the last firing to the due moment.
    m_dtLastFire = fellDue;
    m_bFired = true;
    // Clamped at zero for a clock that now reads earlier than the due second. With a due moment of
    // 08:00, handled at 08:10 and postponed at once by 5 minutes, Delay adds 600 + 300 seconds,
    // which gives 08:15.
    m_nLateSeconds = std::max<qint64>(0, fellDue.secsTo(now));
}

std::optional<WallTime> CBaseClock::LastDueIn(const WallTime& after, const WallTime& upTo) const {
    // An invalid bound or an empty window, including one where the clock went backwards, yields no
    // occurrence.
    if (!after.isValid() || !upTo.isValid() || !(after < upTo)) {
        return std::nullopt;
    }
    // A pass at second n compares the rule with n + lead - postponement.
    const qint64 shift = leadSeconds() - (m_spanDelay > kDelayThreshold ? m_spanDelay : 0);
    // Shifts the window into rule time, so that candidates compare directly with the stop moment;
    // results are shifted back before returning. With no lead and a span of 320, the window moves
    // 320 seconds earlier and a hit at 08:00:00 is returned as 08:05:20.
    const WallTime from = after.addSecs(shift);
    const WallTime to = upTo.addSecs(shift);
    // Open at the start and closed at the end, so adjoining windows never report the same
    // occurrence twice.
    const auto inWindow = [&](const WallTime& r) { return from < r && !(to < r); };

    switch (m_nRoundType) {
        case TaskCodes::kOnce:
            if (m_dtStopDate.isValid() && inWindow(m_dtStopDate)) {
                return m_dtStopDate.addSecs(-shift);
            }
            return std::nullopt;
        case TaskCodes::kInterval: {
            if (m_nIntervalMinutes < 1 || !m_dtStartTime.isValid()) {
                return std::nullopt;
            }
            const qint64 period = qint64(m_nIntervalMinutes) * 60;
            // Integer division jumps straight to the last occurrence at or before the window's
            // end. Starting at 08:00 with 30 minutes and an end of 09:40, 6000 / 1800 gives 3,
            // hence 09:30.
            const qint64 periods = m_dtStartTime.secsTo(to) / period;
            const WallTime r = m_dtStartTime.addSecs(periods * period);
            // The start moment itself is no occurrence, just as in matchesRule. An end before the
            // start gives zero or a negative count and is rejected here too.
            if (periods < 1 || !inWindow(r)) {
                return std::nullopt;
            }
            return r.addSecs(-shift);
        }
        default:
            break;
    }
    // The day rules fall due at the stop moment's time of day: one candidate a
    // day, newest first. Lunar rules may skip many months, hence the long walk.
    constexpr int kMaxDays = 800;
    const WallTime::Parts& s = m_stopParts;
    if (!m_dtStopDate.isValid()) {
        return std::nullopt;
    }
    QDate day = to.date();
    for (int walked = 0; walked < kMaxDays && day.isValid(); ++walked, day = day.addDays(-1)) {
        const WallTime r =
            WallTime::fromParts(day.year(), day.month(), day.day(), s.hour, s.minute, s.second);
        // On the newest day the time of day may still lie beyond the window's end; the walk then
        // goes on to the day before.
        if (!r.isValid() || to < r) {
            continue;
        }
        // Candidates only get older from here, so none of the remaining days can be inside the
        // window.
        if (!(from < r)) {
            break;
        }
        const WallTime pass = r.addSecs(-shift);
        // The lunar date is taken from the pass, not from the candidate, because IsTimeUp also
        // gives the match the lunar date of the unshifted day.
        if (matchesRule(r, r.parts(), MatchContext::lunarDateOf(pass))) {
            return pass;
        }
    }
    return std::nullopt;
}

bool CBaseClock::matchesRule(const WallTime& t, const WallTime::Parts& tp,
                             const LunarDate& today) const {
    if (!t.isValid()) {
        return false;
    }
    const WallTime::Parts& s = m_stopParts;
    // Day 0 marks a date with no lunar equivalent; lunar rules then do not match at all.
    const bool lunarKnown = today.day != 0;
    switch (m_nRoundType) {
        case TaskCodes::kOnce:
            return tp.year == s.year && tp.month == s.month && tp.day == s.day && sameTime(tp, s);
        case TaskCodes::kDaily:
            return sameTime(tp, s);
        case TaskCodes::kWeekly:
            // The stored day numbers are one higher than the weekday in the parts: weekday 0 is
            // looked up as 1.
            return sameTime(tp, s) && m_days.contains(tp.weekday + 1);
        case TaskCodes::kMonthly:
            if (!sameTime(tp, s)) {
                return false;
            }
            // Day numbers are compared as they stand, so a solar rule for day 31 skips the shorter
            // months.
            return m_bCalendarType ? lunarKnown && m_days.contains(today.day)
                                   : m_days.contains(tp.day);
        case TaskCodes::kYearly:
            if (!sameTime(tp, s)) {
                return false;
            }
            return m_bCalendarType
                       ? lunarKnown && today.month == m_nEveryMonth && today.day == m_nEveryDay
                       : tp.month == m_nEveryMonth && tp.day == m_nEveryDay;
        case TaskCodes::kInterval: {
            // Periods below one minute never fall due.
            if (m_nIntervalMinutes < 1 || !m_dtStartTime.isValid()) {
                return false;
            }
            const qint64 seconds = m_dtStartTime.secsTo(t);
            const qint64 minutes = seconds / 60;
            // Needs a whole number of periods, at least one, on the exact second. Starting at
            // 08:00:00 with 30 minutes, 08:30:00 matches, while 08:00:00 fails the minimum and
            // 08:30:01 fails the seconds test.
            return minutes >= 1 && minutes % m_nIntervalMinutes == 0 && seconds % 60 == 0;
        }
        default:
            return false;
    }
}

void CBaseClock::setStopDate(const WallTime& stopDate) {
    m_dtStopDate = stopDate;
    // The match reads the parts, not the date, so changing the date alone would leave the old due
    // moment in force.
    m_stopParts = m_dtStopDate.parts();
}

qint64 CBaseClock::secondsSinceLastFire(const WallTime& now) const {
    // Without a firing, the last-fire field is only its zero value, and a difference from it would
    // be meaningless.
    return m_bFired ? m_dtLastFire.secsTo(now) : 0;
}

void CBaseClock::Complete() {
    if (!m_manager) {
        return;
    }
    // The row is marked first, because after the removal this object is gone and its id can no
    // longer be read.
    m_manager->store().MarkClockDone(m_nID);
    m_manager->RemoveById(m_nID);  // destroys this task
}

void CBaseClock::Delay(int minutes) {
    const WallTime now = m_clock.wallNow();
    // Spans add up across repeated postponements. A task due at 08:00:00 and postponed by 5
    // minutes at 08:00:20 has 320 seconds; fired again at 08:05:20 and postponed at 08:05:30, it
    // gains 10 + 300, and 630 seconds lead to 08:10:30. A task that has not fired gets just the
    // minutes added to its due moment.
    m_spanDelay += secondsSinceLastFire(now) + qint64(minutes) * 60;
    // A one-time task keeps its row pending with the postponed moment, so a
    // restart before that moment still finds it (and lists it as missed after).
    if (m_nRoundType == TaskCodes::kOnce && m_manager) {
        // Only the row receives the postponed moment; the stop date in memory stays as it was. A
        // reload reads the new date and clears the span, so the postponement is not counted twice.
        m_manager->store().SetClockStopDate(m_nID, m_dtStopDate.addSecs(m_spanDelay));
    }
}

QString CBaseClock::GetDescription() const {
    // Only the one-time, daily and weekly texts use this postponed moment; the other rules
    // describe their plain schedule.
    const WallTime d = m_dtStopDate.addSecs(m_spanDelay);
    switch (m_nRoundType) {
        case TaskCodes::kOnce: {
            if (!m_bCalendarType) {
                return d.toText();
            }
            const LunarDate lunar = MatchContext::lunarDateOf(d);
            if (lunar.day == 0) {
                return {};
            }
            return CCalendar::YearName(lunar.year) + CCalendar::MonthName(lunar.month) +
                   CCalendar::DayName(lunar.day);
        }
        case TaskCodes::kDaily:
        case TaskCodes::kWeekly:
            return d.timeText();
        case TaskCodes::kMonthly: {
            if (!m_bCalendarType) {
                // Drops the last character of the stored list, which is expected to be a trailing
                // separator: with commas, 1,15, becomes 1,15日.
                return m_strRoundDays.left(m_strRoundDays.size() - 1) + QStringLiteral("日");
            }
            QStringList names;
            for (int day : m_days.items()) {
                names << CCalendar::DayName(day);
            }
            return names.join(QStringLiteral("、"));
        }
        case TaskCodes::kYearly:
            if (m_bCalendarType) {
                return CCalendar::MonthName(m_nEveryMonth) + CCalendar::DayName(m_nEveryDay);
            }
            return QStringLiteral("%1月%2日").arg(m_nEveryMonth).arg(m_nEveryDay);
        case TaskCodes::kInterval: {
            // The period is split into the largest units that fit: 90 minutes shows as 1 hour 30
            // minutes, and 1500 as 1 day 1 hour 0 minutes.
            const int p = m_nIntervalMinutes;
            const QString start = m_dtStartTime.toText();
            if (p < 60) {
                return QStringLiteral("%1分钟 起始:%2").arg(p % 60).arg(start);
            }
            if (p < 1440) {
                return QStringLiteral("%1小时%2分钟 起始:%3")
                    .arg(p % 1440 / 60)
                    .arg(p % 60)
                    .arg(start);
            }
            return QStringLiteral("%1天%2小时%3分钟 起始:%4")
                .arg(p / 1440)
                .arg(p % 1440 / 60)
                .arg(p % 60)
                .arg(start);
        }
        default:
            return {};
    }
}
