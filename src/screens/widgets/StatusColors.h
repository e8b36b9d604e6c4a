#pragma once

#include <QColor>
#include <QPalette>

namespace telvane {

// The only fixed colours of the screens: the ones that carry meaning. Everything else comes from
// the palette so that light and dark desktop themes both stay readable. The tones are mid-bright
// so that they read on a light and on a dark window alike.
namespace StatusColors {

// On the air, a passed check.
inline QColor green()
{
    return QColor(40, 167, 69);
}
// Starting, in progress.
inline QColor yellow()
{
    return QColor(224, 172, 0);
}
// A problem: a failed server, an offline folder, a warning.
inline QColor orange()
{
    return QColor(235, 120, 0);
}
// A failed check, a destructive action.
inline QColor red()
{
    return QColor(220, 53, 69);
}

// The secondary text colour of `palette`: the text colour faded halfway to the window, so that it
// follows the theme.
inline QColor secondary(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor((text.red() * 3 + window.red() * 2) / 5,
                  (text.green() * 3 + window.green() * 2) / 5,
                  (text.blue() * 3 + window.blue() * 2) / 5);
}

} // namespace StatusColors

} // namespace telvane
