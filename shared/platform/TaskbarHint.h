#pragma once

class QWindow;

namespace velmora::platform {

// Asks the desktop to leave `window` out of its taskbar and pager, as it does
// for notification pop-ups (the EWMH states _NET_WM_STATE_SKIP_TASKBAR and
// _NET_WM_STATE_SKIP_PAGER). A tool window alone is not enough: taskbars list
// a utility window that no main window owns. Only X11 windows carry the
// hint; elsewhere this does nothing.
void keepOffTaskbar(QWindow& window);

}  // namespace velmora::platform
