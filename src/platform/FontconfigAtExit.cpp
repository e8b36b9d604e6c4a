#include "platform/FontconfigAtExit.h"

#include <QCoreApplication>
#include <fontconfig/fontconfig.h>

namespace telvane {

namespace {
void makeEmptyConfigurationCurrent()
{
    // Qt's font database frees fontconfig's current configuration when it is destroyed with the
    // application object, and asking for the current configuration makes fontconfig read all of
    // its files and its font cache first when no font was ever drawn: the tray process, whose
    // menu may never have opened, spent 15-20 ms of its quit on that. An empty configuration
    // made current instead costs nothing; the one in use, if fonts were drawn, is released here
    // rather than there. Nothing draws text after the application's last routine has run.
    FcConfig* empty = FcConfigCreate();
    if (!empty)
        return;
    FcConfigSetCurrent(empty);
    // The current configuration holds its own reference from here on.
    FcConfigDestroy(empty);
}
} // namespace

void releaseFontconfigCheaplyAtExit()
{
    // Routines run in the reverse order of their addition: one added at start runs after the web
    // engine's and every other routine added later, right before the font database goes.
    qAddPostRoutine(makeEmptyConfigurationCurrent);
}

} // namespace telvane
