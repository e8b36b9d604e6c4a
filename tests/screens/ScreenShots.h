#pragma once

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>

namespace telvane::test {

// A dark desktop theme, as a user's dark palette would give it.
inline QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, QColor(0x2b, 0x2b, 0x2e));
    palette.setColor(QPalette::WindowText, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x20));
    palette.setColor(QPalette::AlternateBase, QColor(0x33, 0x33, 0x36));
    palette.setColor(QPalette::Text, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0xa0));
    palette.setColor(QPalette::Button, QColor(0x3a, 0x3a, 0x3e));
    palette.setColor(QPalette::ButtonText, QColor(0xe8, 0xe8, 0xe8));
    palette.setColor(QPalette::Mid, QColor(0x55, 0x55, 0x5a));
    palette.setColor(QPalette::Highlight, QColor(0x0a, 0x84, 0xff));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    return palette;
}

// Light or dark for the widgets made from now on.
inline void useTheme(bool dark)
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());
}

// Saves a picture of `widget` into the build's screenshot folder as "{name}-{light|dark}.png".
inline bool saveScreenshot(QWidget* widget, const QString& name, bool dark)
{
    const QString folder = QStringLiteral(TELVANE_BUILD_BINDIR "/../screenshots");
    QDir().mkpath(folder);
    QApplication::processEvents();
    return widget->grab().save(
        QStringLiteral("%1/%2-%3.png")
            .arg(folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
}

} // namespace telvane::test
