/*
 * Selects Qt's xcb plugin only when Wayland and X displays are both announced and QT_QPA_PLATFORM
 * is unset or empty.
 */
#include "shared/platform/DisplayPlatform.h"

#include <QByteArray>
#include <QtGlobal>

namespace velmora::platform {

void preferX11() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") &&
        !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
}

}  // namespace velmora::platform
