#pragma once

#include <QRect>

class QWidget;

namespace telvane {

// Keeps a window, its title bar included, on the part of its screen that panels leave free: a
// frame saved on a larger screen or at another scale, or a default size larger than the screen,
// must never open with its title bar out of reach.
class ScreenFit
{
public:
    ScreenFit() = delete;

    // `frame` shrunk to `available` where it is larger, then moved inside it.
    static QRect clamp(const QRect& frame, const QRect& available);

    // Fits the frame of `window` into the available geometry of its screen, and lowers its
    // minimum size where the screen has less room. Before the window manager has framed it, the
    // decorations are not known: the window is fitted again once they are.
    static void fit(QWidget* window);
};

} // namespace telvane
