#pragma once

namespace telvane {

// What the desktop's screen readers are told about the application's own controls where the
// toolkit tells them less: a choice is named by its label and gives its current option as its
// value (the toolkit names it by the option on this platform), a label that names a value shown
// beside it gives that value, and the main and page windows are frames.
class AccessibleControls
{
public:
    AccessibleControls() = delete;

    // Once, before the first window is shown.
    static void install();
};

} // namespace telvane
