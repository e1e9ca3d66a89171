#pragma once

#include <QBrush>
#include <QColor>
#include <QPalette>
#include <QString>

namespace velmora::controls {

// Which skin the user wants: the one matching the desktop's palette, or
// either of the two whatever the desktop is.
enum class SkinChoice { Automatic = 0, Light = 1, Dark = 2 };

// The colours of the alarm program's skin, shared by every skinned dialog, tab
// page, list and the tab strip. Every text colour stands out from the
// backgrounds it is drawn on by at least kTextContrast.
struct SkinPalette {
    bool m_bDark = false;
    QBrush m_brBackground{QColor(255, 255, 255)};  // dialog and label backgrounds
    QColor m_clrCaption{125, 0, 125};              // caption band, caption buttons
    QColor m_clrCaptionHot{255, 75, 90};           // caption button under the mouse
    QColor m_clrCaptionDown{125, 0, 0};            // caption button while pressed
    QColor m_clrCaptionText{255, 255, 255};        // title and glyphs on the band
    QString m_strTabBitmap{QStringLiteral(":/velmora/controls/tab_skin.png")};
    QColor m_clrLabel{168, 84, 0};          // labels, check boxes, radios, group boxes
    QColor m_clrEdit{176, 0, 176};          // editable edits, the reminder text
    QColor m_clrWarning{200, 0, 0};         // red texts: late alerts, countdowns
    QColor m_clrFlashBack{255, 255, 255};   // background of the home page's clock
    QColor m_clrStatusBack{243, 240, 246};  // the main window's status band

    QColor m_clrStrip{227, 230, 235};  // tab strip behind the tabs
    QColor m_clrStripLine{211, 211, 211};
    QColor m_clrTab{227, 230, 235};  // a tab's body where no picture is drawn
    QColor m_clrTabCaption{125, 0, 125};
    QColor m_clrPage{255, 255, 255};  // below the tabs

    QColor m_clrListBack{255, 255, 255};
    QColor m_clrListText{0, 0, 0};
    QColor m_clrSelRow{252, 245, 143};
    QColor m_clrHotRow{252, 240, 193};
    QColor m_clrHeaderBack{255, 255, 255};
    QColor m_clrHeaderText{168, 84, 0};

    static const SkinPalette& light();
    static const SkinPalette& dark();
    // The skin in use: the one last chosen, or at first use the one the
    // desktop's palette asks for.
    static const SkinPalette& skin();
    // Makes `choice` the skin in use. A skin chosen against the desktop's
    // palette brings a palette of its own for the standard controls (edits,
    // buttons, check boxes), so that they match the skinned parts.
    static void choose(SkinChoice choice);
    // Whether `palette`'s windows are dark.
    static bool isDark(const QPalette& palette);
    // The standard controls' palette that goes with the dark skin.
    static QPalette darkControls();
};

}  // namespace velmora::controls
