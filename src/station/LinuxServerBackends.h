#pragma once

#include <QString>
#include <memory>

namespace telvane {

class AppSettings;
class ServerManager;

// The supervisor with the Linux backends: the sleep assertion (GNOME session manager,
// freedesktop power management or logind), UPower and Avahi, on the session and system buses.
// `resourceDir` and `aiClient` empty: the installed ones beside the executable.
std::unique_ptr<ServerManager> makeLinuxServerManager(AppSettings& settings,
                                                      const QString& resourceDir = {},
                                                      const QString& aiClient = {});

} // namespace telvane
