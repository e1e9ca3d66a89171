#pragma once

#include <QString>

namespace velmora::controls {

// Names a control "id<N>" after its resource ID: the tests and the
// accessibility tree find the control by that name.
template <typename Widget>
Widget* withControlId(Widget* widget, int id) {
    widget->setObjectName(QStringLiteral("id%1").arg(id));
    return widget;
}

}  // namespace velmora::controls
