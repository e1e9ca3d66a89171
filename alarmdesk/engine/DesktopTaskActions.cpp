#include "alarmdesk/engine/DesktopTaskActions.h"

#include <utility>

DesktopTaskActions::DesktopTaskActions(velmora::platform::ProgramStarter starter,
                                       velmora::platform::PowerControl power)
    : m_starter(std::move(starter)), m_power(std::move(power)) {}

void DesktopTaskActions::OpenProgram(const QString& path) {
    m_starter.start(path);
}

void DesktopTaskActions::PowerOff(int powerOffType) {
    m_power.ShutdownNow(powerOffType);
}
