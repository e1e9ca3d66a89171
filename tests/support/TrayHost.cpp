/*
 * Runs trayer on a test's virtual display and takes its panel becoming visible, not the process
 * start, as the sign that icons can dock.
 */
#include "support/TrayHost.h"

#include "support/StopProcess.h"
#include "support/VirtualDisplay.h"
#include "support/Wait.h"
#include "support/XDoTool.h"

namespace velmora::test {

// Only a reference is kept, so the display must outlive any call to start().
TrayHost::TrayHost(const VirtualDisplay& display) : m_display(display) {}

TrayHost::~TrayHost() {
    stop();
}

bool TrayHost::start() {
    if (m_trayer.state() != QProcess::NotRunning) {
        // A repeated call starts no second panel and does not wait for the first.
        return true;
    }
    // A panel at the top right that grows with its icons.
    m_trayer.setProcessEnvironment(m_display.environment());
    m_trayer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_trayer.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"),
                    QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("32")});
    if (!m_trayer.waitForStarted(10000)) {
        return false;
    }
    const XDoTool xdotool(m_display.environment());
    const auto panelShown = [&] {
        return !xdotool.visibleWindowsOfClass(QStringLiteral("trayer")).isEmpty();
    };
    // Its reasons for ending early are on the standard error.
    waitUntil([&] { return m_trayer.state() == QProcess::NotRunning || panelShown(); }, 10000);
    // The wait also ends when trayer exits or time runs out, so both conditions are checked again.
    return m_trayer.state() == QProcess::Running && panelShown();
}

// Does nothing when trayer is not running, so the destructor may follow an explicit stop().
void TrayHost::stop() {
    stopProcess(m_trayer);
}

}  // namespace velmora::test
