#pragma once

#include "windows/WindowRequest.h"

namespace telvane {

class AppSettings;
class Station;

// Shows a requested window in this process: the main window with `settings` and `station`, or a
// page window at the server's address.
class LocalWindows
{
public:
    LocalWindows() = delete;

    static void show(const WindowRequest& request, AppSettings& settings, Station& station);
};

} // namespace telvane
