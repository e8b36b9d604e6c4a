#pragma once

#include <optional>

class QWidget;

namespace telvane {

class ActivationPolicy;

// Decides whether the application shows in the taskbar: only while the user asked for it
// ("tl_showInDock") and one of its windows is open. Called whenever a window opens or closes and
// when the setting changes.
class Dock
{
public:
    Dock() = delete;

    // `showIn` absent: read the preference store. `closing`: a window that is about to close and
    // no longer counts, although it is still visible.
    static void update(ActivationPolicy& policy, std::optional<bool> showIn = std::nullopt,
                       const QWidget* closing = nullptr);

    // Whether `window` counts as an open window of the application.
    static bool countsAsOpen(const QWidget* window, const QWidget* closing);
};

} // namespace telvane
