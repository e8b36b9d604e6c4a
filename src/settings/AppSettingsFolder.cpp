// The video folder's online status, and bringing its network share back.
#include "settings/AppSettings.h"

#include "platform/VolumeLookup.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <chrono>
#include <qcorotimer.h>

namespace telvane {

void AppSettings::setFolderOnline(bool online)
{
    // Every mount change and wake refreshes; the menu and the screens redraw only on a change.
    if (online == m_folderOnline)
        return;
    m_folderOnline = online;
    emit folderOnlineChanged();
}

void AppSettings::refreshFolderStatus()
{
    if (!hasMediaRoot()) {
        setFolderOnline(false);
        return;
    }
    const QString path = *m_mediaRoot;
    const VolumeLookup* volumes = m_platform.volumes;
    setFolderOnline(volumes ? volumes->isOnlineDirectory(path) : QFileInfo(path).isDir());
    // An offline folder keeps the address of the share it was last seen on.
    if (!m_folderOnline)
        return;
    const std::optional<QUrl> remount = volumes ? volumes->remountUrl(path) : std::nullopt;
    if (remount != m_remountURL)
        setRemountURL(remount);
}

QCoro::Task<bool> AppSettings::reconnectVideoFolder()
{
    const QPointer<AppSettings> self(this);
    refreshFolderStatus();
    if (m_folderOnline)
        co_return true;
    if (!m_remountURL)
        co_return false;
    if (m_platform.workspace)
        m_platform.workspace->openRemountUrl(*m_remountURL);

    const std::chrono::milliseconds interval(m_platform.reconnectIntervalMs);
    const int checks = m_platform.reconnectChecks;
    for (int check = 0; check < checks; ++check) {
        co_await QCoro::sleepFor(interval);
        if (!self)
            co_return false;
        refreshFolderStatus();
        if (m_folderOnline)
            co_return true;
    }
    co_return false;
}

void AppSettings::handleWorkspaceNotification(bool isWake)
{
    refreshFolderStatus();
    // A wake is when a share dropped during sleep can come back; mounts report themselves.
    if (isWake && !m_folderOnline)
        QCoro::connect(reconnectVideoFolder(), this, [](bool) {});
}

} // namespace telvane
