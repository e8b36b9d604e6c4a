#include "app/TrayClick.h"

namespace telvane {

TrayClick::Action TrayClick::leftClick(bool wayland, bool windowShown, bool windowActive)
{
    if (!wayland)
        return Action::openMenu;
    // A window behind others is brought to the front rather than hidden.
    return windowShown && windowActive ? Action::hideWindow : Action::showWindow;
}

} // namespace telvane
