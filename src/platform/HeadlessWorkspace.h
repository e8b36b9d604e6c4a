#pragma once

#include "platform/Workspace.h"

namespace telvane {

// The workspace of a station without a desktop session: there is no file manager and no URL
// handler to hand anything to, so only a share's remount, which needs no window, is done.
class HeadlessWorkspace : public Workspace
{
public:
    // `fstabPath` names the fstab whose user-mountable shares are mounted with mount(8).
    explicit HeadlessWorkspace(QString fstabPath = QStringLiteral("/etc/fstab"));

    void openUrl(const QUrl& url) override;
    void revealFolder(const QString& path) override;
    void openRemountUrl(const QUrl& url) override;

private:
    QString m_fstabPath;
};

} // namespace telvane
