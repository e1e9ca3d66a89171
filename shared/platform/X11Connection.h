#pragma once

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QGuiApplication>

namespace velmora::platform {

// The application's X11 connection, or null on another platform (offscreen,
// Wayland) or without a GUI application.
inline xcb_connection_t* x11Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

}  // namespace velmora::platform
