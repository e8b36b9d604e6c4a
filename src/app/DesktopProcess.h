#pragma once

#include <QString>

class QGuiApplication;

namespace telvane {

// What the tray's process and the windows' process both set on their application object, once
// it is made: the names the preference file, the desktop entry and the window icons are found
// by, and no restart by a session manager (the login item starts the tray; the tray the other).
void identifyDesktopProcess(QGuiApplication& application, const QString& version);

} // namespace telvane
