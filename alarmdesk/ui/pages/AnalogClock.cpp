/*
 * Shows the time as an analog clock that also serves as a handle for moving its window. While the
 * widget is shown, a shared second ticker triggers a repaint, and each repaint asks the clock for
 * the time afresh, so no time is stored between ticks. The dial is kept in a pixmap and the hands
 * are drawn over it. Mouse input is split between a drag, passed to the dragger once the pointer
 * has moved far enough, and a double click, which ends in the same signal as the Space key and the
 * screen reader's action.
 */
#include "alarmdesk/ui/pages/AnalogClock.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "alarmdesk/engine/Clock.h"
#include "shared/controls/AccessibleFactory.h"
#include "shared/controls/SkinPalette.h"
#include "shared/platform/SecondTicker.h"

using velmora::controls::SkinPalette;

namespace {

// A screen reader hears the time the hands show, read when asked; its action
// is the double click's.
class AnalogClockAccessible final : public QAccessibleWidget {
public:
    explicit AnalogClockAccessible(AnalogClock* clock)
        : QAccessibleWidget(clock, QAccessible::Clock) {
        addControllingSignal(QStringLiteral("doubleClicked()"));
    }

    QString text(QAccessible::Text t) const override {
        const auto* clock = static_cast<const AnalogClock*>(widget());
        if (t == QAccessible::Name) {
            return QStringLiteral("时钟 %1").arg(clock->shownTime().toString(u"HH:mm:ss"));
        }
        if (t == QAccessible::Description) {
            return QStringLiteral("按空格键打开日期和时间设置");
        }
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override { return {pressAction()}; }
    QString localizedActionName(const QString& name) const override {
        // An action name other than press gets an empty text, as this object offers no other
        // action.
        return name == pressAction() ? QStringLiteral("设置日期和时间") : QString();
    }
    void doAction(const QString& name) override {
        if (name == pressAction()) {
            // Posted: the caller must get its answer before any window opens.
            QMetaObject::invokeMethod(widget(), "doubleClicked", Qt::QueuedConnection);
        }
    }
};

// Expects the painter's origin at the clock's centre. The line is drawn towards twelve, since y
// grows downwards, and the rotation turns it clockwise; `tail` is how far it reaches past the
// centre on the other side. Save and restore keep one hand's rotation from adding to the next.
void drawHand(QPainter& p, double degrees, double length, double tail, double width,
              const QColor& colour) {
    p.save();
    p.rotate(degrees);
    p.setPen(QPen(colour, width, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, tail), QPointF(0, -length));
    p.restore();
}

}  // namespace

AnalogClock::AnalogClock(const Clock& clock, QWidget* parent) : QWidget(parent), m_clock(clock) {
    setCursor(Qt::SizeAllCursor);
    // Every pixel is painted here: nothing beneath needs repainting each second.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The keyboard reaches it too: Space does what the double click does.
    setFocusPolicy(Qt::TabFocus);
    velmora::controls::registerAccessible(
        staticMetaObject.className(), [](QObject* object) -> QAccessibleInterface* {
            auto* clock = qobject_cast<AnalogClock*>(object);
            return clock ? new AnalogClockAccessible(clock) : nullptr;
        });
}

QTime AnalogClock::shownTime() const {
    return m_clock.now().time();
}

// Draws around the origin, so the caller must first move the painter to the centre.
void AnalogClock::paintFace(QPainter& p, double r) const {
    const SkinPalette& skin = SkinPalette::skin();
    QRadialGradient face(QPointF(-r / 3, -r / 3), r * 1.6);
    face.setColorAt(0, QColor(255, 255, 255));
    face.setColorAt(1, QColor(238, 232, 245));
    p.setBrush(face);
    p.setPen(QPen(skin.m_clrCaption, std::max(2.0, r / 14)));
    p.drawEllipse(QPointF(0, 0), r, r);

    for (int i = 0; i < 60; ++i) {
        const bool hour = i % 5 == 0;
        p.save();
        // Sixty marks stand 6 degrees apart: i = 15 gives 90 degrees, three o'clock, and as a
        // multiple of five it gets the longer, caption-coloured hour mark.
        p.rotate(i * 6.0);
        p.setPen(QPen(hour ? skin.m_clrCaption : QColor(150, 150, 150), hour ? r / 22 : 1.0));
        p.drawLine(QPointF(0, -r * 0.88), QPointF(0, -r * (hour ? 0.74 : 0.82)));
        p.restore();
    }
}

void AnalogClock::paintEvent(QPaintEvent*) {
    const SkinPalette& skin = SkinPalette::skin();
    // Leaves 4 pixels on either side of the shorter dimension. A widget of 8 pixels or less gives
    // zero or a negative number, which the checks below catch.
    const double side = std::min(width(), height()) - 8.0;
    const double r = side / 2.0;
    // The face without its hands is drawn once per size and skin: each
    // second then costs a copy and three lines.
    const qreal ratio = devicePixelRatioF();
    // The pixmap is sized in device pixels: 100 by 100 at a ratio of 1.5 makes 150 by 150. Drawing
    // still uses widget coordinates, because the pixmap is told the ratio.
    const QSize pixels = size() * ratio;
    const QRgb colours[] = {skin.m_clrFlashBack.rgba(), skin.m_clrCaption.rgba()};
    if (m_face.size() != pixels || m_faceColours[0] != colours[0] ||
        m_faceColours[1] != colours[1]) {
        m_face = QPixmap(pixels);
        m_face.setDevicePixelRatio(ratio);
        // Filled even when there is no room for a dial, since an opaque widget must cover its
        // whole area itself.
        m_face.fill(skin.m_clrFlashBack);
        m_faceColours[0] = colours[0];
        m_faceColours[1] = colours[1];
        if (side > 0) {
            QPainter face(&m_face);
            face.setRenderHint(QPainter::Antialiasing);
            face.translate(width() / 2.0, height() / 2.0);
            paintFace(face, r);
        }
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_face);
    if (side <= 0) {
        return;
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);

    const QTime t = shownTime();
    const double seconds = t.second();
    const double minutes = t.minute() + seconds / 60.0;
    // Each hand includes the fraction from the smaller unit, so it creeps instead of jumping. At
    // 10:10:30 minutes is 10.5 and hours 10.175, which puts the minute hand at 63 degrees and the
    // hour hand at 305.25.
    const double hours = t.hour() % 12 + minutes / 60.0;
    drawHand(p, hours * 30.0, r * 0.5, r * 0.1, r / 11, QColor(60, 40, 70));
    drawHand(p, minutes * 6.0, r * 0.72, r * 0.12, r / 16, QColor(60, 40, 70));
    drawHand(p, seconds * 6.0, r * 0.8, r * 0.2, 1.5, skin.m_clrCaptionHot);
    p.setPen(Qt::NoPen);
    p.setBrush(skin.m_clrCaptionHot);
    p.drawEllipse(QPointF(0, 0), r / 18 + 1, r / 18 + 1);
    if (hasFocus()) {
        // Back to widget coordinates: the focus frame follows the widget's edge, not the dial's
        // centre.
        p.resetTransform();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QPen(skin.m_clrCaption, 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(1, 1, -2, -2));
    }
}

void AnalogClock::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        emit doubleClicked();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void AnalogClock::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The dotted frame depends on the focus, so it must appear or vanish now and not at the next
    // tick.
    update();
}

void AnalogClock::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

void AnalogClock::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    update();
    // A second show event without a hide between must not connect again, or each tick would ask
    // for two updates.
    if (!m_tick) {
        m_tick =
            connect(&velmora::platform::SecondTicker::instance(),
                    &velmora::platform::SecondTicker::tick, this, qOverload<>(&QWidget::update));
    }
}

void AnalogClock::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    disconnect(m_tick);
    m_tick = {};
}

void AnalogClock::mousePressEvent(QMouseEvent* event) {
    // The drag starts once the mouse moves, so that a double click still
    // reaches the clock.
    if (event->button() == Qt::LeftButton) {
        m_bPressed = true;
        m_pressGlobal = event->globalPosition();
    }
    event->accept();
}

void AnalogClock::mouseMoveEvent(QMouseEvent* event) {
    if (m_bPressed && !m_dragger.isDragging()) {
        const QPointF moved = event->globalPosition() - m_pressGlobal;
        // With a drag distance of 10, a move by 4 and 5 counts as 9 and waits, while 6 and 4
        // reaches 10 and starts the drag.
        if (moved.manhattanLength() < QApplication::startDragDistance()) {
            event->accept();
            return;
        }
        m_bPressed = false;  // the window system may take the drag over
        // The drag is anchored at the point of the press, and the current position follows through
        // move() below.
        m_dragger.press(window(), m_pressGlobal);
    }
    m_dragger.move(event->globalPosition());
    event->accept();
}

// Also runs after a plain click, when the dragger was never given a press.
void AnalogClock::mouseReleaseEvent(QMouseEvent* event) {
    m_bPressed = false;
    m_dragger.release();
    event->accept();
}

// Qt delivers the second press of a double click here instead of to mousePressEvent(), so
// m_bPressed stays false and moving on from it starts no drag.
void AnalogClock::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit doubleClicked();
    }
    event->accept();
}
