#pragma once

#include <QColor>
#include <QPalette>

namespace velmora::test {

// A palette such as a dark desktop theme gives programs: dark grey windows,
// a darker field colour, light text.
inline QPalette darkDesktopPalette() {
    QPalette palette(QColor(60, 60, 60), QColor(45, 45, 45));
    palette.setColor(QPalette::Base, QColor(30, 30, 30));
    palette.setColor(QPalette::Text, QColor(240, 240, 240));
    palette.setColor(QPalette::WindowText, QColor(240, 240, 240));
    return palette;
}

}  // namespace velmora::test
