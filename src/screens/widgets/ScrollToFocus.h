#pragma once

class QScrollArea;

namespace telvane {

// Keeps the control with the keyboard focus in view in a scrolling page, however the focus got
// there: Tab from outside the scrolled part, Shift+Tab from the buttons under it, a label's
// mnemonic, a screen reader. The scroll area itself is no Tab stop: only its controls are.
namespace ScrollToFocus {

void follow(QScrollArea* scroll);

} // namespace ScrollToFocus

} // namespace telvane
