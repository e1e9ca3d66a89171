/*
 * Makes an object the listener of its own periodic timer; the base tick handler deliberately
 * leaves counting to derived classes.
 */
#include "shared/platform/CTimeAgent.h"

namespace velmora::platform {

CTimeAgent::~CTimeAgent() {
    m_timers.StopAll();
}

void CTimeAgent::OnTimer(int /*timerId*/) {}

bool CTimeAgent::StartTimer() {
    return m_timers.StartTimer(this, kTimerId, kPeriod);
}

void CTimeAgent::StopTimer() {
    m_timers.StopTimer(kTimerId);
}

}  // namespace velmora::platform
