#pragma once

#include "screens/ScreenPalettes.h"

#include <QApplication>
#include <QStyleFactory>
#include <QWidget>

namespace telvane::test {

// Light or dark for the widgets made from now on.
inline void useTheme(bool dark)
{
    QApplication::setStyle(screenStyle());
    QApplication::setPalette(dark ? darkPalette() : lightPalette());
}

// Saves a picture of `widget` beside the other screens' pictures, as "{name}-{light|dark}.png".
inline bool saveScreenshot(QWidget* widget, const QString& name, bool dark)
{
    QApplication::processEvents();
    return widget->grab().save(
        screenshotPath(name + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"))));
}

} // namespace telvane::test
