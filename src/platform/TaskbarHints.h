#pragma once

#include <QtGlobal>

namespace telvane {

// What the desktop is told about one top-level window so that it leaves the window out of the
// taskbar and the pager. The window is named by its native id.
class TaskbarHints
{
public:
    virtual ~TaskbarHints() = default;

    // `mapped`: the window is on screen, so its state belongs to the window manager and has to
    // be asked for; an unmapped window carries the state itself.
    virtual void setSkipTaskbar(quintptr windowId, bool skip, bool mapped) = 0;
    // Whether the desktop takes the hint at all. Wayland has none: its windows always show in
    // the taskbar.
    virtual bool available() const = 0;
};

} // namespace telvane
