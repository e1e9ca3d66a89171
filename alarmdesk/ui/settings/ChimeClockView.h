#pragma once

#include <QTimer>
#include <QWidget>

class Clock;
class QLabel;

// The chime window's own page: on white, the time as hours and minutes, the
// seconds in a smaller size, then the date and the week day, refreshed every
// second. Labels: zdtime, zdseconds, zddate.
class ChimeClockView final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ChimeClockView)

public:
    static constexpr int kTimePixels = 24;
    static constexpr int kSecondsPixels = 18;

    explicit ChimeClockView(const Clock& clock, QWidget* parent = nullptr);

    void Refresh();

private:
    QLabel* addLabel(const char* name, int pixelSize);

    const Clock& m_clock;
    QTimer m_timer;
    QLabel* m_time;
    QLabel* m_seconds;
    QLabel* m_date;
};
