/*
 * Goes by Qt's platform plugin name, so "wayland-egl" counts as well.
 */
#include "platform/DesktopSession.h"

#include <QGuiApplication>

namespace telvane {

bool DesktopSession::isWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

} // namespace telvane
