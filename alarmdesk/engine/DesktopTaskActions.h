#pragma once

#include "alarmdesk/engine/TaskActions.h"
#include "shared/platform/PowerControl.h"
#include "shared/platform/ProgramStarter.h"

// The actions of due tasks on the desktop: programs start without a shell,
// documents and links open with the desktop's application, power-offs go to
// systemd-logind. Called from the scheduler thread.
class DesktopTaskActions final : public TaskActions {
public:
    DesktopTaskActions() = default;
    DesktopTaskActions(velmora::platform::ProgramStarter starter,
                       velmora::platform::PowerControl power);

    void OpenProgram(const QString& path) override;
    void PowerOff(int powerOffType) override;

private:
    velmora::platform::ProgramStarter m_starter;
    velmora::platform::PowerControl m_power;
};
