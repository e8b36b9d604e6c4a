#pragma once

#include <QString>
#include <functional>

namespace telvane {

// Brings a window to the front and gives it the keyboard. A Wayland compositor does that only for
// a request that carries an activation token from the launch or the click that asked for it: a
// later launch of the application hands its own over, a notification its action's. The token
// serves that one activation: it never stays in the environment, where the toolkit would spend
// it on some later one, nor reaches the processes the application starts.
class WindowActivation
{
public:
    WindowActivation() = delete;

    // The token the application was launched with, taken out of the environment.
    static QString takeLaunchToken();

    // Runs `activate`, which asks the toolkit to activate a window, with `token` for it; `token`
    // empty: as the toolkit does by itself.
    static void withToken(const QString& token, const std::function<void()>& activate);

    // Whether `token` can be an activation token: printable, no blanks, of a sane length.
    static bool isPlausibleToken(const QString& token);
};

} // namespace telvane
