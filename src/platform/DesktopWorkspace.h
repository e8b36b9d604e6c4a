#pragma once

#include "platform/Workspace.h"

namespace telvane {

// The desktop session's file manager and URL handlers.
class DesktopWorkspace : public Workspace
{
public:
    // `fstabPath` names the fstab whose user-mountable shares are mounted with mount(8).
    explicit DesktopWorkspace(QString fstabPath = QStringLiteral("/etc/fstab"));

    void openUrl(const QUrl& url) override;
    void revealFolder(const QString& path) override;
    void openRemountUrl(const QUrl& url) override;

private:
    QString m_fstabPath;
};

} // namespace telvane
