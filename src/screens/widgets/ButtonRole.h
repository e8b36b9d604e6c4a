#pragma once

class QPushButton;

namespace telvane {

// How a screen's button looks by what it does: the prominent one is drawn in the accent colour
// (the palette's highlight), a destructive one has red text. Both keep the style's own shape.
enum class ButtonRole { normal, prominent, destructive };

void applyButtonRole(QPushButton* button, ButtonRole role);

} // namespace telvane
