#pragma once

#include <optional>

class QWidget;

namespace telvane {

class ActivationPolicy;
class AppSettings;

// Decides whether the application shows in the taskbar: while one of its windows is open and the
// user asked for it ("tl_showInDock"), or always while there is no tray to reach it by or no way
// to leave the taskbar (Wayland). Called
// whenever a window opens or closes, when the setting changes and when a tray appears.
class Dock
{
public:
    Dock() = delete;

    // `showIn` absent: the settings model's value, off while the policy follows none. `closing`:
    // a window that is about to close and no longer counts, although it is still visible.
    static void update(ActivationPolicy& policy, std::optional<bool> showIn = std::nullopt,
                       const QWidget* closing = nullptr);

    // Keeps `policy` on the model's setting "tl_showInDock" from now on, whichever place
    // changes it.
    static void follow(AppSettings& settings, ActivationPolicy& policy);

    // Whether `window` counts as an open window of the application.
    static bool countsAsOpen(const QWidget* window, const QWidget* closing);
};

} // namespace telvane
