#include "shared/platform/SecondTicker.h"

#include <QDateTime>
#include <QMetaMethod>

namespace velmora::platform {

namespace {
// A little past the boundary, so that every clock already reads the new second.
constexpr int kPastBoundaryMs = 2;
}  // namespace

SecondTicker& SecondTicker::instance() {
    static auto* ticker = new SecondTicker;  // lives as long as the application
    return *ticker;
}

SecondTicker::SecondTicker() {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        if (!isSignalConnected(QMetaMethod::fromSignal(&SecondTicker::tick))) {
            return;  // nobody listens any more: sleep until someone does
        }
        aim();
        emit tick();
    });
}

int SecondTicker::delayToNextSecond(qint64 msecsSinceEpoch) {
    return int(1000 - msecsSinceEpoch % 1000) + kPastBoundaryMs;
}

void SecondTicker::aim() {
    m_timer.start(delayToNextSecond(QDateTime::currentMSecsSinceEpoch()));
}

void SecondTicker::connectNotify(const QMetaMethod& signal) {
    // Connections are made on the GUI thread, the ticker's own.
    if (signal == QMetaMethod::fromSignal(&SecondTicker::tick) && !m_timer.isActive()) {
        aim();
    }
}

}  // namespace velmora::platform
