#pragma once

#include <QObject>
#include <QTimer>

// The clock of automatic scrolling: while running it asks for one step of
// one pixel at a time, as often as the speed wants.
class AutoScroller final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AutoScroller)

public:
    static constexpr int kDefaultSpeed = 10;  // pixels per second
    static constexpr int kStepPixels = 1;

    explicit AutoScroller(QObject* parent = nullptr);

    void setRunning(bool running);
    bool isRunning() const { return m_bRunning; }
    // At least one pixel per second; a running scroll changes pace at once.
    void setSpeed(int pixelsPerSecond);
    int speed() const { return m_nSpeed; }
    const QTimer& timer() const { return m_timer; }

signals:
    // Time for the next step.
    void step();
    void runningChanged(bool running);

private:
    QTimer m_timer;
    bool m_bRunning = false;
    int m_nSpeed = kDefaultSpeed;
};
