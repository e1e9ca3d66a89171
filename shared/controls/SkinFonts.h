#pragma once

#include <QFont>

class QApplication;

namespace velmora::controls {

// Fonts of the skinned controls, by pixel size so that the drawing matches the
// pixel layout of the controls. Serif stands for the classic Chinese "宋体"
// face, sans for "微软雅黑"; each lists the CJK families a Linux desktop
// usually has, then the generic family.
QFont cjkSerifFont(int pixelSize);
QFont cjkSansFont(int pixelSize);

// Makes the application font fall back to Simplified Chinese CJK families
// after the desktop's own ones, so that Chinese text in the user interface
// shows Simplified Chinese glyph forms whatever the locale, and uses the same
// font faces as the fonts above instead of loading others.
void preferSimplifiedChineseFallback(QApplication& app);

}  // namespace velmora::controls
