#pragma once

#include <QColor>

namespace telvane {

// Contrast as the accessibility guidelines measure it, and colours nudged until they read.
namespace Contrast {

// Text reads at this ratio against what it sits on; a focus ring or a control's edge at
// kIndicator.
constexpr double kText = 4.5;
constexpr double kIndicator = 3.0;

double relativeLuminance(const QColor& color);
// From 1 (the same) to 21 (black on white), whichever of the two is lighter.
double ratio(const QColor& a, const QColor& b);
// `color`, darkened on a light background or lightened on a dark one, in small steps of
// lightness, until it reaches `minimum` against `background` (or black or white is reached).
QColor reaching(const QColor& color, const QColor& background, double minimum);

} // namespace Contrast

} // namespace telvane
