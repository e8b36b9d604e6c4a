#pragma once

#include "platform/Workspace.h"

namespace telvane {

// The desktop session's file manager and URL handlers.
class DesktopWorkspace : public Workspace
{
public:
    void openUrl(const QUrl& url) override;
    void revealFolder(const QString& path) override;
    void openRemountUrl(const QUrl& url) override;
};

} // namespace telvane
