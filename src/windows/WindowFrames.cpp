#include "windows/WindowFrames.h"

#include "settings/Preferences.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStyle>
#include <QWidget>

namespace telvane {

void WindowFrames::placeWindow(QWidget* window, const QSize& contentSize, const QString& key)
{
    window->resize(contentSize);
    if (const QScreen* screen =
            window->screen() ? window->screen() : QGuiApplication::primaryScreen())
        window->setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, contentSize,
                                                screen->availableGeometry()));
    const QByteArray saved = Preferences::openStore().value(key).toByteArray();
    if (saved.isEmpty())
        return;
    window->restoreGeometry(saved);
    // A window closed while a video filled the screen opens again at its frame.
    window->setWindowState(window->windowState() & ~Qt::WindowFullScreen);
}

void WindowFrames::saveFrame(const QWidget* window, const QString& key)
{
    QSettings store = Preferences::openStore();
    store.setValue(key, window->saveGeometry());
}

} // namespace telvane
