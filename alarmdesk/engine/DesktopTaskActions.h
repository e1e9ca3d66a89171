#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "alarmdesk/engine/TaskActions.h"
#include "shared/platform/PowerControl.h"
#include "shared/platform/ProgramStarter.h"

// The actions of due tasks on the desktop: programs start without a shell,
// documents and links open with the desktop's application, power-offs go to
// systemd-logind. Called from the scheduler thread or the UI thread; the
// power-off request is made on the thread that created this object, where its
// answer is awaited.
class DesktopTaskActions final : public TaskActions {
public:
    // Told, on the creating thread, that a power-off of `powerOffType` was
    // not carried out and why.
    using PowerOffRefused = std::function<void(int powerOffType, const QString& reason)>;

    DesktopTaskActions() = default;
    DesktopTaskActions(velmora::platform::ProgramStarter starter,
                       velmora::platform::PowerControl power);

    void OpenProgram(const QString& path) override;
    void PowerOff(int powerOffType) override;

    void setPowerOffRefusedHandler(PowerOffRefused handler) { m_onRefused = std::move(handler); }

private:
    velmora::platform::ProgramStarter m_starter;
    velmora::platform::PowerControl m_power;
    PowerOffRefused m_onRefused;
    QObject m_home;  // lives on the creating thread; answers arrive there
};
