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
        QStringLiteral("总时长: ") + m_strTotal,
    };
}

void CClockCountDown::setRemain(qint64 seconds, bool perSecond) {
    const bool expired = !m_dtStopDate.isValid() || seconds < 0 || (perSecond && seconds == 0);
    if (expired) {
        m_strRemain = SpanText::expired();
    } else {
        m_strRemain = perSecond ? SpanText::shortest(seconds) : SpanText::full(seconds);
    }
}

void CClockCountDown::LoadFromRecord(const RecordSet& record) {
    CBaseClock::LoadFromRecord(record);
    m_dtBegin = StoredValue::toWallTime(record.value(QStringLiteral("start_time")));
    setRemain(clock().wallNow().secsTo(m_dtStopDate), false);
    const qint64 total = m_dtBegin.secsTo(m_dtStopDate);
    m_strTotal = SpanText::full(total);
    m_totalShort = SpanText::shortest(total);
}

int CClockCountDown::IsTimeUp(const MatchContext& context) {
    m_strTotal = m_totalShort;
    const qint64 remaining = context.current.secsTo(m_dtStopDate);
    setRemain(remaining, true);
    // Rows stop refreshing two seconds after the end.
    if (m_dtStopDate.isValid() && remaining > -2 && manager()) {
        manager()->notifyCountdownRefreshed(m_nID, m_strRemain, m_strTotal);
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
    const WallTime moved = m_dtStopDate.addSecs(secondsSinceLastFire(now) + qint64(minutes) * 60);
    if (!moved.isValid()) {
        return;
    }
    setStopDate(moved);
    setRemain(now.secsTo(m_dtStopDate), true);
    const qint64 total = m_dtBegin.secsTo(m_dtStopDate);
    m_totalShort = SpanText::shortest(total);
    m_strTotal = m_totalShort;
    if (manager() && manager()->store().SetClockStopDate(m_nID, m_dtStopDate)) {
        manager()->notifyPostponed(m_nID, m_nClockType);
    }
}
