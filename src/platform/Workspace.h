#pragma once

#include <QString>
#include <QUrl>

namespace telvane {

// Hands URLs, files and folders to the desktop. Calls never block and never report an outcome:
// callers watch for the effect instead.
class Workspace
{
public:
    virtual ~Workspace() = default;

    // Opens a URL or a file with the user's default application.
    virtual void openUrl(const QUrl& url) = 0;
    // Shows a folder in the file manager.
    virtual void revealFolder(const QString& path) = 0;
    // Asks the desktop to mount the share behind a remount URL, without opening a window where
    // the desktop allows it.
    virtual void openRemountUrl(const QUrl& url) = 0;
};

} // namespace telvane
