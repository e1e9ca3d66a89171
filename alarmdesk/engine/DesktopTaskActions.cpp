/*
 * Carries out task actions, starting programs directly on the calling thread but posting
 * power-offs to the thread of m_home, where a refusal is also reported.
 */
#include "alarmdesk/engine/DesktopTaskActions.h"

#include <QMetaObject>
#include <utility>

#include "shared/platform/ThreadHandOff.h"

DesktopTaskActions::DesktopTaskActions(velmora::platform::ProgramStarter starter,
                                       velmora::platform::PowerControl power)
    : m_starter(std::move(starter)), m_power(std::move(power)) {}

void DesktopTaskActions::OpenProgram(const QString& path) {
    m_starter.start(path);
}

void DesktopTaskActions::PowerOff(int powerOffType) {
    // Called on the scheduler thread; the power request runs on the home thread.
    velmora::platform::postTo(&m_home, [this, powerOffType] {
        // m_onRefused is looked up when the answer arrives, so a handler set after the request
        // still gets it.
        m_power.ShutdownNow(powerOffType, &m_home, [this, powerOffType](const QString& reason) {
            if (m_onRefused) {
                m_onRefused(powerOffType, reason);
            }
        });
    });
}
