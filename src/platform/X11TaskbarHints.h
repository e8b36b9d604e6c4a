#pragma once

#include "platform/TaskbarHints.h"

namespace telvane {

// _NET_WM_STATE_SKIP_TASKBAR and _NET_WM_STATE_SKIP_PAGER through xcb, on the application's own
// X connection. Off X11 (Wayland, offscreen) it does nothing.
class X11TaskbarHints : public TaskbarHints
{
public:
    void setSkipTaskbar(quintptr windowId, bool skip, bool mapped) override;
    bool available() const override { return availableHere(); }
    // Whether this desktop session can leave windows out of its taskbar.
    static bool availableHere();
};

} // namespace telvane
