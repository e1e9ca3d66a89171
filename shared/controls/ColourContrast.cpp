/*
 * Measures the contrast of two colours and moves a text colour stepwise towards black or white
 * until it stands out enough from its background.
 */
#include "shared/controls/ColourContrast.h"

#include <algorithm>
#include <cmath>

namespace velmora::controls {

namespace {

double linear(double channel) {
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

}  // namespace

double relativeLuminance(const QColor& colour) {
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& first, const QColor& second) {
    const double a = relativeLuminance(first);
    const double b = relativeLuminance(second);
    // The lighter colour goes on top, so the order of the arguments does not matter; 0.05 keeps
    // the divisor above zero.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor legibleOn(const QColor& text, const QColor& background, double minimum) {
    if (contrastRatio(text, background) >= minimum) {
        return text;
    }
    // Black or white is the end of the walk; the midpoint is 0.179, where
    // both give the same contrast.
    const bool darken = relativeLuminance(background) > 0.179;
    const QColor end = darken ? QColor(Qt::black) : QColor(Qt::white);
    QColor candidate = text;
    // Each step mixes from the original text, 5% further towards the end colour. White on white
    // with minimum 4.5: step 10 gives about 3.98, step 11 (grey 0.45) about 4.76, and the walk
    // stops. Step 20 is the end colour, returned even if it misses the minimum.
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        candidate = QColor::fromRgbF(text.redF() + (end.redF() - text.redF()) * t,
                                     text.greenF() + (end.greenF() - text.greenF()) * t,
                                     text.blueF() + (end.blueF() - text.blueF()) * t);
        if (contrastRatio(candidate, background) >= minimum) {
            break;
        }
    }
    return candidate;
}

}  // namespace velmora::controls
