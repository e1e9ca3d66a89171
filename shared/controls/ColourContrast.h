#pragma once

#include <QColor>

namespace velmora::controls {

// Contrast between two colours as the accessibility guidelines count it:
// (lighter + 0.05) / (darker + 0.05) of their relative luminances, from 1 to 21.
double relativeLuminance(const QColor& colour);
double contrastRatio(const QColor& first, const QColor& second);

// The least contrast normal-size text needs.
inline constexpr double kTextContrast = 4.5;

// `text` itself when it stands out enough from `background`; otherwise the
// same hue made darker on a light background, lighter on a dark one, just
// far enough. Colours a caller gives (a list cell's) stay recognisable.
QColor legibleOn(const QColor& text, const QColor& background, double minimum = kTextContrast);

}  // namespace velmora::controls
