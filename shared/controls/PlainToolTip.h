#pragma once

#include <QString>

namespace velmora::controls {

// A tooltip that shows `text` as written: Qt reads tooltips that look like
// markup as rich text, so such a text is escaped first.
QString plainToolTip(const QString& text);

}  // namespace velmora::controls
