#pragma once

#include <QSize>
#include <QString>

class QWidget;

namespace telvane {

// Window frames remembered in the preference store under a name per window.
class WindowFrames
{
public:
    WindowFrames() = delete;

    // Gives `window` the content size, centres it on its screen, then replaces that with the
    // frame saved under `key` when there is one.
    static void placeWindow(QWidget* window, const QSize& contentSize, const QString& key);
    static void saveFrame(const QWidget* window, const QString& key);
};

} // namespace telvane
