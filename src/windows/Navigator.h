#pragma once

#include "windows/AppRouter.h"

namespace telvane {

// How a screen moves the main window on. The window that hosts a screen hands it one, so that a
// screen knows the pages by name only, not the window or the router behind them.
class Navigator
{
public:
    virtual ~Navigator() = default;

    // The page the main window shows from now on.
    virtual void go(const AppRouter::Page& page) = 0;
    // Brings the main window up at `page`, also when it is closed.
    virtual void bringUp(const AppRouter::Page& page) = 0;

protected:
    Navigator() = default;
    Navigator(const Navigator&) = default;
    Navigator& operator=(const Navigator&) = default;
};

} // namespace telvane
