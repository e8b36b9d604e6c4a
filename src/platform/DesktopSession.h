#pragma once

namespace telvane {

// What kind of desktop session the application draws on.
class DesktopSession
{
public:
    DesktopSession() = delete;

    // Whether the windows are Wayland ones. An application on XWayland is an X11 one: its
    // windows take the X11 hints, and it may place them itself.
    static bool isWayland();
};

} // namespace telvane
