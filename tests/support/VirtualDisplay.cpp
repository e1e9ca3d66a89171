#include "support/VirtualDisplay.h"

#include "support/StopProcess.h"
#include "support/Wait.h"

namespace velmora::test {

namespace {
// Whether a client can open `display`.
bool answers(const QProcessEnvironment& environment) {
    QProcess probe;
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral("xdotool"), {QStringLiteral("getdisplaygeometry")});
    return probe.waitForFinished(10000) && probe.exitStatus() == QProcess::NormalExit &&
           probe.exitCode() == 0;
}
}  // namespace

VirtualDisplay::VirtualDisplay(const QString& screen) {
    // A server that came up on a number another server was just leaving can
    // refuse its clients: such a start is tried again on a new server.
    for (int attempt = 0; attempt < 3 && m_display.isEmpty(); ++attempt) {
        start(screen);
        if (!m_display.isEmpty() && !waitUntil([this] { return answers(environment()); }, 5000)) {
            stop();
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    stop();
}

void VirtualDisplay::start(const QString& screen) {
    // -displayfd picks a free display and writes its number to stdout;
    // -noreset keeps the server as it is when its last client leaves.
    m_xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"),
                  QStringLiteral("0"), screen});
    if (m_xvfb.waitForStarted(10000) && waitUntil([this] { return m_xvfb.canReadLine(); }, 10000)) {
        const QByteArray number = m_xvfb.readLine().trimmed();
        if (!number.isEmpty()) {
            m_display = u':' + QString::fromLatin1(number);
        }
    }
}

void VirtualDisplay::stop() {
    m_display.clear();
    stopProcess(m_xvfb);
}

QProcessEnvironment VirtualDisplay::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), m_display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.remove(QStringLiteral("XAUTHORITY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    return env;
}

}  // namespace velmora::test
