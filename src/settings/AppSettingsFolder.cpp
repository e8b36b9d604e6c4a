// The video folder's online status, and bringing its network share back.
#include "settings/AppSettings.h"

#include "platform/VolumeLookup.h"
#include "platform/Workspace.h"

#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <chrono>
#include <qcorofuture.h>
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
    // One reconnect at a time: the menu, the home screen, the window's banner and a wake can each
    // ask while one waits, and each would mount the share again and wait its own 30 s. A later
    // request joins the one under way and gets its outcome. The outcome outlives the model.
    if (m_reconnect.isRunning()) {
        const QFuture<bool> underWay = m_reconnect;
        co_return co_await underWay;
    }
    QPromise<bool> promise;
    promise.start();
    m_reconnect = promise.future();
    const bool online = co_await mountAndWait();
    promise.addResult(online);
    promise.finish();
    co_return online;
}

QCoro::Task<bool> AppSettings::mountAndWait()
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
