#pragma once

#include <QPixmap>
#include <QPoint>
#include <QTime>
#include <QWidget>

#include "shared/controls/WindowDragger.h"

class Clock;

// The home page's clock face with hour, minute and second hands. The hands
// move once a second, on the second's boundary, and only while shown: the
// face is asleep in between. Dragging it moves the window it sits in; a double
// click asks for the desktop's date and time settings; so does Space when the
// clock has the keyboard focus. Screen readers hear the time it shows.
class AnalogClock final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalogClock)

public:
    explicit AnalogClock(const Clock& clock, QWidget* parent = nullptr);

    // The time the hands show now, in whole seconds.
    QTime shownTime() const;
    bool isAnimating() const { return bool(m_tick); }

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
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void paintFace(QPainter& p, double radius) const;

    const Clock& m_clock;
    QMetaObject::Connection m_tick;
    QPixmap m_face;              // the face without its hands, at the widget's size
    QRgb m_faceColours[2] = {};  // to the second ticker while shown
    velmora::controls::WindowDragger m_dragger;
    bool m_bPressed = false;
    QPointF m_pressGlobal;
};
