#pragma once

#include <QString>

namespace velmora::test {

// For a test program built with the desktop test main: empty when its tests
// run on a private X server with a window manager (the xcb platform), else
// why they run without one (the offscreen platform). Tests that need the
// desktop skip with this reason.
QString desktopProblem();

}  // namespace velmora::test
