/*
 * Builds a QLabel fixed to plain text, so later setText() calls show markup literally too.
 */
#include "shared/controls/PlainLabel.h"

#include <QLabel>

namespace velmora::controls {

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

}  // namespace velmora::controls
