/*
 * A see-through button that takes Tab focus, lets the mouse through and paints only a dotted focus
 * frame.
 */
#include "shared/controls/CaptionKeyButton.h"

#include <QPainter>

namespace velmora::controls {

CaptionKeyButton::CaptionKeyButton(const QString& name, QWidget* parent) : QAbstractButton(parent) {
    setAccessibleName(name);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void CaptionKeyButton::paintEvent(QPaintEvent* /*event*/) {
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setPen(QPen(Qt::white, 1, Qt::DotLine));
    // drawRect reaches one pixel past the given width, so -2 leaves the same 1-pixel gap as on the
    // left.
    painter.drawRect(rect().adjusted(1, 1, -2, -2));
}

}  // namespace velmora::controls
