#pragma once

#include <QProcess>

namespace velmora::test {

class VirtualDisplay;

// A system tray host (trayer) on a virtual display: without one a program's
// tray icon has nowhere to go. Ends with the object.
class TrayHost final {
    Q_DISABLE_COPY_MOVE(TrayHost)

public:
    explicit TrayHost(const VirtualDisplay& display);
    ~TrayHost();

    // Starts trayer and waits until its panel is mapped.
    bool start();
    // Ends trayer and waits until it has gone.
    void stop();

private:
    const VirtualDisplay& m_display;
    QProcess m_trayer;
};

}  // namespace velmora::test
