#pragma once

#include <QFont>

namespace velmora::controls {

// Fonts of the skinned controls, by pixel size so that the drawing matches the
// pixel layout of the controls. Serif stands for the classic Chinese "宋体"
// face, sans for "微软雅黑"; each lists the CJK families a Linux desktop
// usually has, then the generic family.
QFont cjkSerifFont(int pixelSize);
QFont cjkSansFont(int pixelSize);

}  // namespace velmora::controls
