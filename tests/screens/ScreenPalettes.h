#pragma once

#include "screens/widgets/ScreenStyle.h"

#include <QApplication>
#include <QPalette>
#include <QString>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <memory>

namespace telvane::test {

// The two desktop themes every screen must stay readable in.
inline QPalette lightPalette()
{
    // The factory hands over a new style that the caller owns. The palette is returned by value,
    // so it outlives the style deleted here.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    return fusion->standardPalette();
}

inline QPalette darkPalette()
{
    QPalette dark;
    const QColor window(45, 45, 48), base(30, 30, 32), text(235, 235, 235);
    dark.setColor(QPalette::Window, window);
    dark.setColor(QPalette::WindowText, text);
    dark.setColor(QPalette::Base, base);
    dark.setColor(QPalette::AlternateBase, window);
    dark.setColor(QPalette::Text, text);
    dark.setColor(QPalette::Button, QColor(60, 60, 64));
    dark.setColor(QPalette::ButtonText, text);
    dark.setColor(QPalette::Highlight, QColor(60, 130, 230));
    dark.setColor(QPalette::HighlightedText, Qt::white);
    dark.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    // setColor without a group sets the active, inactive and disabled colours alike. These greys
    // therefore have to follow the calls above, which would otherwise overwrite them with the
    // normal text colour.
    dark.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    dark.setColor(QPalette::Disabled, QPalette::Text, QColor(120, 120, 120));
    dark.setColor(QPalette::Light, QColor(80, 80, 84));
    dark.setColor(QPalette::Mid, QColor(70, 70, 74));
    dark.setColor(QPalette::Dark, QColor(20, 20, 22));
    return dark;
}

// The style the application draws with: the desktop's default with the plain focus ring and
// edges of the screens.
inline QStyle* screenStyle()
{
    return new ScreenStyle(QStyleFactory::create(QStringLiteral("Fusion")));
}

inline QPalette paletteNamed(const QString& name)
{
    // The match is exact: "Dark" or an empty name gives the light palette.
    return name == QLatin1String("dark") ? darkPalette() : lightPalette();
}

// Where the screenshots of the widget tests go, for a person to look at; those taken at another
// scale are named after it ("home-x2.png").
inline QString screenshotPath(const QString& name)
{
    const QString scale = qEnvironmentVariable("QT_SCALE_FACTOR");
    const QString suffix =
        scale.isEmpty() || scale == QLatin1String("1") ? QString() : QStringLiteral("-x") + scale;
    return QStringLiteral(TELVANE_BUILD_BINDIR "/../tests/screens/") + name + suffix +
           QStringLiteral(".png");
}

} // namespace telvane::test
