/*
 * Draws the program's clock picture at a fixed set of sizes and bundles the pictures into one
 * shared icon.
 */
#include "alarmdesk/ui/main/ProgramIcon.h"

#include <QPainter>
#include <QPixmap>

#include "shared/controls/SkinPalette.h"

namespace {

QPixmap drawClock(int size) {
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The shapes below use a 64 by 64 grid; at size 16 the scale is 0.25, so the 48-wide face
    // covers 12 pixels.
    p.scale(size / 64.0, size / 64.0);
    const QColor purple = velmora::controls::SkinPalette::skin().m_clrCaption;
    const QColor orange(255, 200, 60);

    // Bells, then the face over them.
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    // Qt takes pie angles in sixteenths of a degree, hence the factor 16.
    p.drawPie(QRectF(4, 4, 22, 22), 45 * 16, 180 * 16);
    p.drawPie(QRectF(38, 4, 22, 22), -45 * 16, 180 * 16);
    p.setBrush(purple);
    p.drawEllipse(QRectF(8, 10, 48, 48));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(13, 15, 38, 38));

    // Hands at ten past ten.
    p.setPen(QPen(purple, 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 34), QPointF(32, 21));
    p.drawLine(QPointF(32, 34), QPointF(42, 28));
    p.setPen(Qt::NoPen);
    p.setBrush(orange);
    p.drawEllipse(QPointF(32, 34), 3, 3);
    return pixmap;
}

}  // namespace

QIcon alarmProgramIcon() {
    // Built on the first call, which needs a running QGuiApplication because QPixmap does.
    static const QIcon icon = [] {
        QIcon result;
        for (int size : {16, 22, 24, 32, 48, 64, 128}) {
            result.addPixmap(drawClock(size));
        }
        return result;
    }();
    return icon;
}
