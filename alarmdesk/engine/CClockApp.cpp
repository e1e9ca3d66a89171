/*
 * Opens the stored path through the manager's actions when the task falls due, and ends a one-time
 * task straight after.
 */
#include "alarmdesk/engine/CClockApp.h"

#include "alarmdesk/engine/CClockManager.h"
#include "alarmdesk/engine/TaskActions.h"
#include "alarmdesk/engine/TaskCodes.h"
#include "alarmdesk/store/RecordSet.h"
#include "alarmdesk/store/StoredValue.h"

void CClockApp::Execute() {
    if (!manager()) {
        return;
    }
    if (TaskActions* actions = manager()->actions()) {
        actions->OpenProgram(m_strAppPath);
    }
    if (m_nRoundType == TaskCodes::kOnce) {
        // Stays the last step: completing can destroy this object, so no member may be touched
        // afterwards.
        Complete();
    }
}

void CClockApp::LoadFromRecord(const RecordSet& record) {
    CBaseClock::LoadFromRecord(record);
    m_strAppPath = StoredValue::toText(record.value(QStringLiteral("appPath")));
}

void CClockApp::Complete() {
    if (manager()) {
        manager()->notifyCompleted(m_nID, m_nClockType);
    }
    CBaseClock::Complete();
}
