#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace velmora::controls {

// A label that shows `text` as written: QLabel would read a text that looks
// like markup as rich text.
QLabel* plainLabel(const QString& text, QWidget* parent);

}  // namespace velmora::controls
