#pragma once

namespace telvane {

// What a left click on the tray icon does. On X11 it opens the application menu at the pointer,
// as the right click does. On Wayland a menu with no parent window cannot be placed at the
// pointer: the compositor puts it anywhere, as a window of its own. There the left click shows
// the main window, or hides it when it is shown and active, as Linux tray applications do; the
// right click keeps the menu.
class TrayClick
{
public:
    TrayClick() = delete;

    enum class Action { openMenu, showWindow, hideWindow };

    static Action leftClick(bool wayland, bool windowShown, bool windowActive);
};

} // namespace telvane
