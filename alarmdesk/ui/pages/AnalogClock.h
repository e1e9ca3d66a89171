#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QTime>
#include <QTimer>
#include <QWidget>

#include "shared/controls/WindowDragger.h"

class Clock;

// The home page's clock face with hour, minute and a sweeping second hand.
// Dragging it moves the window it sits in; a double click asks for the
// desktop's date and time settings. It repaints only while shown.
class AnalogClock final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalogClock)

public:
    static constexpr int kFrameMs = 50;

    explicit AnalogClock(const Clock& clock, QWidget* parent = nullptr);

    // The time the hands show now, to the millisecond.
    QTime shownTime();
    bool isAnimating() const { return m_frame.isActive(); }

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    const Clock& m_clock;
    QTimer m_frame;
    // The clock gives whole seconds; the sweep between them is measured here.
    QTime m_second;
    QElapsedTimer m_sinceSecond;
    velmora::controls::WindowDragger m_dragger;
    bool m_bPressed = false;
    QPointF m_pressGlobal;
};
