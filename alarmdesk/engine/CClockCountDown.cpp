/*
 * Tracks the time left to a stop date and ends by deleting the stored row. A load, a matching pass
 * and a postponement each pass their numbers to setRemain(), and the text methods format them only
 * when asked. The pass records and reports the time left before the base class matches the end
 * moment.
 */
#include "alarmdesk/engine/CClockCountDown.h"

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/Clock.h"
#include "alarmdesk/engine/SpanText.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

void CClockCountDown::Execute() {
    if (manager()) {
        manager()->notifyDue(m_nID);
    }
}

QStringList CClockCountDown::DrawInfo() const {
    return {
        TaskCodes::clockTypeName(m_nClockType) + m_strName,
        QStringLiteral("开始时间: ") + GetDescription(),
        QStringLiteral("总时长: ") + totalText(),
    };
}

QString CClockCountDown::remainText() const {
    if (m_expired) {
        return SpanText::expired();
    }
    return m_shortForms ? SpanText::shortest(m_remainSeconds) : SpanText::full(m_remainSeconds);
}

QString CClockCountDown::totalText() const {
    return m_shortForms ? SpanText::shortest(m_totalSeconds) : SpanText::full(m_totalSeconds);
}

void CClockCountDown::setRemain(qint64 seconds, bool perSecond) {
    // A load at the end moment still shows the zero span; a pass shows the end.
    m_expired = !m_dtStopDate.isValid() || seconds < 0 || (perSecond && seconds == 0);
    m_remainSeconds = seconds;
    m_shortForms = perSecond;
}

void CClockCountDown::LoadFromRecord(const RecordSet& record) {
    CBaseClock::LoadFromRecord(record);
    m_dtBegin = StoredValue::toWallTime(record.value(QStringLiteral("start_time")));
    m_totalSeconds = m_dtBegin.secsTo(m_dtStopDate);
    setRemain(clock().wallNow().secsTo(m_dtStopDate), false);
}

int CClockCountDown::IsTimeUp(const MatchContext& context) {
    const qint64 remaining = context.current.secsTo(m_dtStopDate);
    setRemain(remaining, true);
    // Rows stop refreshing two seconds after the end.
    if (m_dtStopDate.isValid() && remaining > -2 && manager()) {
        manager()->notifyCountdownRefreshed(m_nID);
    }
    return CBaseClock::IsTimeUp(context);
}

void CClockCountDown::Complete() {
    if (manager()) {
        manager()->store().DeleteClock(m_nID);
    }
}

void CClockCountDown::Delay(int minutes) {
    const WallTime now = clock().wallNow();
    // Counts the delay from now, not from the old end: an end at 10:00:00 postponed by 5 minutes
    // at 10:00:40 moves by 40 + 300 seconds to 10:05:40. The qint64 keeps the product from
    // overflowing an int.
    const WallTime moved = m_dtStopDate.addSecs(secondsSinceLastFire(now) + qint64(minutes) * 60);
    if (!moved.isValid()) {
        return;
    }
    setStopDate(moved);
    m_totalSeconds = m_dtBegin.secsTo(m_dtStopDate);
    setRemain(now.secsTo(m_dtStopDate), true);
    // The signal depends on the row taking the new end.
    if (manager() && manager()->store().SetClockStopDate(m_nID, m_dtStopDate)) {
        manager()->notifyPostponed(m_nID, m_nClockType);
    }
}
