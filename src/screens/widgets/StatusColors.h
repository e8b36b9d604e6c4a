#pragma once

#include <QColor>
#include <QPalette>

namespace telvane {

// The only fixed colours of the screens: the ones that carry meaning. Everything else comes from
// the palette so that light and dark desktop themes both stay readable. Each comes in a dark tone
// for light themes and a light tone for dark ones, both reading at 4.5:1 or more as text on the
// window, on the cards and on a button.
namespace StatusColors {

inline bool isDark(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128;
}

// On the air, a passed check.
inline QColor green(const QPalette& palette)
{
    return isDark(palette) ? QColor(0x5D, 0xD8, 0x79) : QColor(0x18, 0x65, 0x2A);
}
// Starting, in progress.
inline QColor yellow(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xF2, 0xBA, 0x00) : QColor(0x6D, 0x54, 0x00);
}
// A problem: a failed server, an offline folder, a warning.
inline QColor orange(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0xB1, 0x5F) : QColor(0x8A, 0x47, 0x00);
}
// A failed check, a destructive action.
inline QColor red(const QPalette& palette)
{
    return isDark(palette) ? QColor(0xFF, 0xA8, 0xA8) : QColor(0xAC, 0x1E, 0x2B);
}

// The secondary text colour of `palette`: the text colour faded a third of the way to the
// window, so that it follows the theme and still reads on the cards.
inline QColor secondary(const QPalette& palette)
{
    const QColor text = palette.color(QPalette::WindowText);
    const QColor window = palette.color(QPalette::Window);
    return QColor((text.red() * 2 + window.red()) / 3, (text.green() * 2 + window.green()) / 3,
                  (text.blue() * 2 + window.blue()) / 3);
}

} // namespace StatusColors

} // namespace telvane
