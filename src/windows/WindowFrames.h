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
    // Saves the frame of `window` under `key` shortly after each move, resize or change of state
    // for as long as the window lives, so that a crash forgets none of them.
    static void saveOnChange(QWidget* window, const QString& key, int delayMs = kSaveDelayMs);

    static constexpr int kSaveDelayMs = 500;
};

} // namespace telvane
