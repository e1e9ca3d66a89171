#include "support/VirtualDisplay.h"

#include "support/Wait.h"

namespace velmora::test {

VirtualDisplay::VirtualDisplay(const QString& screen) {
    // -displayfd picks a free display and writes its number to stdout.
    m_xvfb.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                  QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), screen});
    if (m_xvfb.waitForStarted(10000) && waitUntil([this] { return m_xvfb.canReadLine(); }, 10000)) {
        const QByteArray number = m_xvfb.readLine().trimmed();
        if (!number.isEmpty()) {
            m_display = u':' + QString::fromLatin1(number);
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    m_xvfb.terminate();
    m_xvfb.waitForFinished(5000);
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
