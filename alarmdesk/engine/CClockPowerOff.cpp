/*
 * Handles a power-off task in two modes chosen by m_nBringForward: at zero it powers off when due,
 * otherwise it only raises a due notice that many minutes ahead. IsTimeUp and Execute both branch
 * on that field, so the early match always leads to the notice and not to the power-off.
 */
#include "alarmdesk/engine/CClockPowerOff.h"

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

void CClockPowerOff::Execute() {
    CClockManager* const owner = manager();
    if (!owner) {
        return;
    }
    if (m_nBringForward != 0) {
        owner->notifyDue(m_nID);
        return;
    }
    // Read into a local, like owner, because no member may be touched after Complete().
    const int type = m_nPowerOffType;
    // A one-time task is completed before the power-off, so it is not listed as
    // missed after the restart. Complete() destroys this task.
    if (m_nRoundType == TaskCodes::kOnce) {
        Complete();
    }
    if (TaskActions* actions = owner->actions()) {
        actions->PowerOff(type);
    }
}

void CClockPowerOff::LoadFromRecord(const RecordSet& record) {
    using namespace StoredValue;
    CBaseClock::LoadFromRecord(record);
    m_strContent = toText(record.value(QStringLiteral("clock_content")));
    m_nBringForward = toInt32(record.value(QStringLiteral("bringForwardWarm")));
    m_nPowerOffType = toInt32(record.value(QStringLiteral("poffType")));
}

int CClockPowerOff::IsTimeUp(const MatchContext& context) {
    if (m_nBringForward == 0) {
        return CBaseClock::IsTimeUp(context);
    }
    MatchContext early = context;
    // Matching runs on a clock set ahead: with a lead of 5, a task for 18:00 matches at 17:55.
    // nowParts must be rebuilt along with now, while current keeps the real reading.
    early.now = context.now.addSecs(qint64(m_nBringForward) * 60);
    early.nowParts = early.now.parts();
    return CBaseClock::IsTimeUp(early);
}

void CClockPowerOff::Complete() {
    // The manager is told first, while m_nID can still be read.
    if (manager()) {
        manager()->notifyCompleted(m_nID, m_nClockType);
    }
    CBaseClock::Complete();
}

void CClockPowerOff::Delay(int minutes) {
    CBaseClock::Delay(minutes);
    if (manager()) {
        manager()->notifyPostponed(m_nID, m_nClockType);
    }
}

QString CClockPowerOff::KindName() const {
    return TaskCodes::powerOffTypeName(m_nPowerOffType);
}
