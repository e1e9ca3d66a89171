#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

#include "alarmdesk/engine/DayList.h"
#include "alarmdesk/engine/MatchContext.h"
#include "alarmdesk/store/WallTime.h"

class Clock;
class CClockManager;
class RecordSet;

// One scheduled task: the fields of its `Clocks` row plus its run-time fields
// (the moment it last fell due, the postponement added since it was loaded,
// the last occurrence the scheduler handled). The subclasses are the task
// kinds the scheduler runs.
//
// A task built with a manager reports to it (signals, store writes, removal);
// one built without (an editor's temporary copy) only reads and matches.
class CBaseClock {
public:
    CBaseClock(const Clock& clock, CClockManager* manager);
    virtual ~CBaseClock();
    Q_DISABLE_COPY_MOVE(CBaseClock)

    // What the task does when due (from the scheduler thread).
    virtual void Execute();
    // The lines a task's summary panel shows; empty for kinds without one.
    virtual QStringList DrawInfo() const;
    // Reads the current row; clears the postponement. Throws DatabaseError
    // when the row lacks a column that its kind reads.
    virtual void LoadFromRecord(const RecordSet& record);
    // 1 when due in the evaluated second, else 0; on 1 the last-fire moment is
    // the context's current time.
    virtual int IsTimeUp(const MatchContext& context);
    // The same for `now` alone, with the clock's current time and the lunar date
    // of `now`'s day.
    int IsTimeUp(const QDateTime& now);
    // Ends the task: marks its row done and removes it from the active list,
    // which destroys it (nothing may touch it afterwards).
    virtual void Complete();
    // Postpones the task by `minutes` counted from now.
    virtual void Delay(int minutes);

    // The last second in (after, upTo] at which a pass would have found the
    // task due, none when there is none. Walks the rule's due moments (one per
    // day at most) instead of every second, so a long sleep costs little.
    std::optional<WallTime> LastDueIn(const WallTime& after, const WallTime& upTo) const;
    // The task falls due now for the second `fellDue`, which the scheduler
    // skipped (sleep, clock set forward): a postponement then counts from now.
    void FireLate(const WallTime& fellDue, const WallTime& now);
    // How late the task's latest firing is, in seconds (0 when on time).
    qint64 lateSeconds() const { return m_nLateSeconds; }
    // How long before its moment the task falls due (a warned power-off).
    virtual qint64 leadSeconds() const { return 0; }

    // The schedule text shown by the lists and windows.
    QString GetDescription() const;
    // The kind's name shown by the lists and windows ("[闹钟]" ...).
    virtual QString KindName() const;

    int id() const { return m_nID; }
    const QString& name() const { return m_strName; }
    int clockType() const { return m_nClockType; }
    int roundType() const { return m_nRoundType; }
    int state() const { return m_nState; }
    const WallTime& addDate() const { return m_dtAddDate; }
    const QString& warmVoice() const { return m_strWarmVoice; }
    int warmSec() const { return m_nWarmSec; }
    bool calendarType() const { return m_bCalendarType; }
    const WallTime& stopDate() const { return m_dtStopDate; }
    const QString& roundDays() const { return m_strRoundDays; }
    int intervalMinutes() const { return m_nIntervalMinutes; }
    int everyMonth() const { return m_nEveryMonth; }
    int everyDay() const { return m_nEveryDay; }
    const WallTime& startTime() const { return m_dtStartTime; }
    const WallTime& lastFire() const { return m_dtLastFire; }
    // Whether the task has fallen due since it was built.
    bool hasFallenDue() const { return m_bFired; }
    qint64 delaySeconds() const { return m_spanDelay; }

    // The last occurrence the scheduler handled (fired it, rang it late or
    // listed it as missed), as the second it evaluated; invalid when none.
    // Kept across loads and restarts, so a clock set back never handles an
    // occurrence at or before it again.
    const WallTime& lastHandled() const { return m_dtLastHandled; }
    void setLastHandled(const WallTime& second) { m_dtLastHandled = second; }
    bool isHandled(const WallTime& second) const {
        return m_dtLastHandled.isValid() && !(m_dtLastHandled < second);
    }
    // The fingerprint of the row it was last loaded from (RecordSet::rowDigest).
    quint64 rowDigest() const { return m_rowDigest; }

protected:
    // The base rule match of `t` (the evaluated second, postponement removed).
    bool matchesRule(const WallTime& t, const WallTime::Parts& tp, const LunarDate& today) const;
    // Seconds since the task last fell due (0 when it has not fallen due since
    // it was built).
    qint64 secondsSinceLastFire(const WallTime& now) const;
    // Changes the due moment (and what the match compares with).
    void setStopDate(const WallTime& stopDate);
    CClockManager* manager() const { return m_manager; }
    const Clock& clock() const { return m_clock; }

    int m_nID = 0;
    QString m_strName;
    int m_nClockType = 0;
    int m_nRoundType = 0;
    int m_nState = 0;
    WallTime m_dtAddDate = WallTime::zero();
    QString m_strWarmVoice;
    int m_nWarmSec = 0;
    bool m_bCalendarType = false;
    WallTime m_dtStopDate = WallTime::zero();
    QString m_strRoundDays;
    int m_nIntervalMinutes = 0;
    int m_nEveryMonth = 0;
    int m_nEveryDay = 0;
    WallTime m_dtStartTime = WallTime::zero();
    WallTime m_dtLastFire = WallTime::zero();
    qint64 m_spanDelay = 0;  // seconds

private:
    const Clock& m_clock;
    CClockManager* const m_manager;
    bool m_bFired = false;
    qint64 m_nLateSeconds = 0;
    WallTime m_dtLastHandled;
    quint64 m_rowDigest = 0;
    // Taken apart once per load, for the per-second match.
    WallTime::Parts m_stopParts;
    DayList m_days;
};
