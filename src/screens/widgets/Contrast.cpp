/*
 * Measures how well two colours read against each other and shifts one colour's lightness until it
 * reads well enough: luminance feeds the ratio, and the ratio ends the search.
 */
#include "screens/widgets/Contrast.h"

#include <algorithm>
#include <cmath>

namespace telvane::Contrast {

namespace {

double linear(double channel)
{
    return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

} // namespace

double relativeLuminance(const QColor& color)
{
    const QColor rgb = color.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double ratio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor reaching(const QColor& color, const QColor& background, double minimum)
{
    // At 0.18 black and white contrast about equally: 0.23 / 0.05 = 4.6 and 1.05 / 0.23 = 4.57. A
    // lighter background leaves more room towards black.
    const bool darken = relativeLuminance(background) > 0.18;
    QColor shade = color.toHsl();
    // Fifty steps of 0.02 cross the whole lightness range, so the limit also ends a search that
    // cannot succeed.
    for (int step = 0; step < 100 && ratio(shade, background) < minimum; ++step) {
        const float lightness = shade.lightnessF() + (darken ? -0.02f : 0.02f);
        shade.setHslF(shade.hslHueF(), shade.hslSaturationF(), std::clamp(lightness, 0.0f, 1.0f),
                      shade.alphaF());
    }
    return shade.toRgb();
}

} // namespace telvane::Contrast
