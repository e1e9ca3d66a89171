/*
 * Turns logind's PrepareForSleep, which carries true before sleep and false after waking, into two
 * Qt signals. The constructor remembers whether the subscription succeeded, and the destructor
 * withdraws it only then.
 */
#include "shared/platform/SleepMonitor.h"

namespace velmora::platform {

namespace {
const QString kLogindService = QStringLiteral("org.freedesktop.login1");
const QString kLogindPath = QStringLiteral("/org/freedesktop/login1");
const QString kLogindManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");
}  // namespace

SleepMonitor::SleepMonitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    // Only a match rule is added: nothing waits for logind.
    m_listening =
        m_bus.isConnected() && m_bus.connect(kLogindService, kLogindPath, kLogindManager, kSignal,
                                             this, SLOT(onPrepareForSleep(bool)));
}

SleepMonitor::~SleepMonitor() {
    if (m_listening) {
        m_bus.disconnect(kLogindService, kLogindPath, kLogindManager, kSignal, this,
                         SLOT(onPrepareForSleep(bool)));
    }
}

// Reached by name through the SLOT() strings: a rename or another argument type still compiles,
// but the signal no longer arrives.
void SleepMonitor::onPrepareForSleep(bool sleeping) {
    if (sleeping) {
        emit aboutToSleep();
    } else {
        emit resumed();
    }
}

}  // namespace velmora::platform
