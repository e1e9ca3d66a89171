#pragma once

namespace velmora::platform {

// Under a Wayland session the programs run through XWayland, where the global
// hot keys and window placement work; an explicit QT_QPA_PLATFORM is left
// alone. Call before the application object exists.
void preferX11();

}  // namespace velmora::platform
