/*
 * Runs openbox as a child process on the given display and counts it as started once a window of
 * its class can be found there. The display is held by reference, so it must outlive this object,
 * and its server must be up before start() is called.
 */
#include "support/WindowManager.h"

#include "support/StopProcess.h"
#include "support/VirtualDisplay.h"
#include "support/Wait.h"
#include "support/XDoTool.h"

namespace velmora::test {

WindowManager::WindowManager(const VirtualDisplay& display) : m_display(display) {}

WindowManager::~WindowManager() {
    stop();
}

bool WindowManager::start() {
    // A repeated call keeps the process already there and does not wait for its window again.
    if (m_openbox.state() != QProcess::NotRunning) {
        return true;
    }
    if (m_display.display().isEmpty()) {
        m_problem = QStringLiteral("no X server");
        return false;
    }
    m_openbox.setProcessEnvironment(m_display.environment());
    // Its own messages (a missing menu file) say nothing about the tests.
    m_openbox.setStandardOutputFile(QProcess::nullDevice());
    m_openbox.setStandardErrorFile(QProcess::nullDevice());
    m_openbox.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!m_openbox.waitForStarted(10000)) {
        m_problem = QStringLiteral("openbox did not start: ") + m_openbox.errorString();
        return false;
    }
    // It shows that it manages the screen by a window of its class.
    const XDoTool xdotool(m_display.environment());
    const auto managing = [&] {
        return !xdotool.windowsOfClass(QStringLiteral("openbox")).isEmpty();
    };
    // Ends early if openbox exits. The result is ignored because the check below tests both
    // conditions afresh.
    waitUntil([&] { return m_openbox.state() == QProcess::NotRunning || managing(); }, 10000);
    if (m_openbox.state() != QProcess::Running || !managing()) {
        m_problem = QStringLiteral("openbox did not take the screen");
        stop();
        return false;
    }
    return true;
}

void WindowManager::stop() {
    stopProcess(m_openbox);
}

}  // namespace velmora::test
