/*
 * Carries out one window request by its kind: the main window goes through the shared AppWindow, a
 * page window through PageWindows with an address built from the station's URL.
 */
#include "shell/LocalWindows.h"

#include "shell/AppWindow.h"
#include "supervision/Station.h"
#include "windows/PageWindows.h"
#include "windows/ServerUrls.h"

namespace telvane {

void LocalWindows::show(const WindowRequest& request, AppSettings& settings, Station& station)
{
    switch (request.kind) {
    case WindowRequest::Kind::mainWindow:
        // Has to come before show(), which takes the token; clearing it afterwards leaves none for
        // a later show.
        AppWindow::shared().setNextActivationToken(request.activationToken);
        AppWindow::shared().show(settings, station, request.page);
        AppWindow::shared().setNextActivationToken(QString());
        break;
    case WindowRequest::Kind::pageWindow:
        PageWindows::shared().open(serverPageUrl(station.localURL(), request.path));
        break;
    case WindowRequest::Kind::hideMainWindow:
        // As the window's own close button: its frame is saved and its pages end.
        if (QWidget* window = AppWindow::shared().window())
            window->close();
        break;
    }
}

} // namespace telvane
