#pragma once

#include <memory>

namespace telvane {

class AppSettings;
class ServerManager;

// The supervisor with the Linux backends: the sleep assertion (GNOME session manager,
// freedesktop power management or logind), UPower and Avahi, on the session and system buses.
std::unique_ptr<ServerManager> makeLinuxServerManager(AppSettings& settings);

} // namespace telvane
