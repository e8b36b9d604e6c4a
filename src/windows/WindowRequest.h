#pragma once

#include "windows/AppRouter.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace telvane {

// A window the user asked for: the main window (on a page, or where it was), one of the media
// server's page windows, or the main window put away again. The process in the tray shows no
// window of its own; it hands these to the windows process, which shows them.
struct WindowRequest
{
    enum class Kind { mainWindow, pageWindow, hideMainWindow };

    Kind kind = Kind::mainWindow;
    // For the main window: the page to show; none keeps the one the router shows.
    std::optional<AppRouter::Page> page;
    // For a page window: the server's path of its page ("admin", "admin/upload").
    QString path;
    // The activation token the window is shown with (see WindowActivation); empty: none.
    QString activationToken;

    static WindowRequest mainWindow(std::optional<AppRouter::Page> page = std::nullopt,
                                    QString activationToken = {})
    {
        return {Kind::mainWindow, page, {}, std::move(activationToken)};
    }
    static WindowRequest pageWindow(QString path) { return {Kind::pageWindow, {}, path, {}}; }
    static WindowRequest hideMainWindow() { return {Kind::hideMainWindow, {}, {}, {}}; }

    // As one message between the two processes, and back; a message that is no request (or
    // names no page or path this application has) gives none.
    QJsonObject toJson() const;
    static std::optional<WindowRequest> fromJson(const QJsonObject& message);

    friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

} // namespace telvane
