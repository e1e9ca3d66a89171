#pragma once

#include <QBrush>
#include <QColor>
#include <QString>

namespace velmora::controls {

// The colours of the alarm program's skin, shared by every skinned dialog, tab
// page and the tab strip. Fixed for the life of the process.
struct SkinPalette {
    QBrush m_brBackground{QColor(255, 255, 255)};  // dialog and label backgrounds
    QColor m_clrCaption{125, 0, 125};              // caption band, buttons, tab captions
    QColor m_clrCaptionHot{255, 75, 90};           // caption button under the mouse
    QColor m_clrCaptionDown{125, 0, 0};            // caption button while pressed
    QString m_strTabBitmap{QStringLiteral(":/velmora/controls/tab_skin.png")};
    QColor m_clrLabel{200, 100, 0};        // labels, check boxes, radios, group boxes
    QColor m_clrFlashBack{255, 255, 255};  // background of the home page's clock

    static const SkinPalette& skin();
};

}  // namespace velmora::controls
