/*
 * Ties the alarm's firing, completing and postponing to the manager's signals, which carry the
 * task ID.
 */
#include "alarmdesk/engine/CClockAlarm.h"

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

void CClockAlarm::Execute() {
    if (manager()) {
        manager()->notifyDue(m_nID);
    }
}

void CClockAlarm::LoadFromRecord(const RecordSet& record) {
    CBaseClock::LoadFromRecord(record);
    m_strContent = StoredValue::toText(record.value(QStringLiteral("clock_content")));
}

void CClockAlarm::Complete() {
    if (manager()) {
        manager()->notifyCompleted(m_nID, m_nClockType);
    }
    // Runs after the signal is raised: the base call can destroy this task, and the signal needs
    // its ID and kind.
    CBaseClock::Complete();
}

void CClockAlarm::Delay(int minutes) {
    CBaseClock::Delay(minutes);
    if (manager()) {
        manager()->notifyPostponed(m_nID, m_nClockType);
    }
}
