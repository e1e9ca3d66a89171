#pragma once

#include <QObject>
#include <QTimer>

namespace velmora::platform {

// One wake-up a second for everything on the GUI thread that shows or checks
// the time of day (clock faces, status clocks, the hourly chime): tick() is
// emitted just after each second begins. A single-shot timer is aimed at the
// next second's start and re-aimed from the wall clock after each tick, so
// it never drifts, the process sleeps in between, and all per-second work
// runs in the same wake-up. It runs only while something is connected.
class SecondTicker final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SecondTicker)

public:
    // The ticker of the GUI thread; connect to it from that thread only.
    static SecondTicker& instance();

    // Milliseconds from `msecsSinceEpoch` to just after the next second begins.
    static int delayToNextSecond(qint64 msecsSinceEpoch);

signals:
    void tick();

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    SecondTicker();
    void aim();

    QTimer m_timer;
};

}  // namespace velmora::platform
