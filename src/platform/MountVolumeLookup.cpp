#include "platform/MountVolumeLookup.h"

#include "platform/MountTable.h"
#include "platform/RemountUrl.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <unistd.h>

namespace telvane {

namespace {

QString defaultGvfsRoot()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(getuid());
    return runtime + QStringLiteral("/gvfs");
}

// Made absolute by text alone: resolving symlinks would touch the file system.
QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

MountVolumeLookup::MountVolumeLookup() : MountVolumeLookup(MountVolumeLookupOptions{}) {}

MountVolumeLookup::MountVolumeLookup(MountVolumeLookupOptions options)
    : m_mountinfoPath(std::move(options.mountinfoPath)),
      m_gvfsRoot(absoluteClean(options.gvfsRoot.isEmpty() ? defaultGvfsRoot() : options.gvfsRoot)),
      m_fstabPath(std::move(options.fstabPath)), m_mountTable(std::move(options.mountTable)),
      m_probe(std::move(options.stat), options.statBound)
{}

QList<MountEntry> MountVolumeLookup::table() const
{
    return m_mountTable ? m_mountTable() : readMountTable(m_mountinfoPath);
}

bool MountVolumeLookup::isOnlineDirectory(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const QString folder = absoluteClean(path);
    const std::optional<PathStatus> status = m_probe.probe(folder);
    if (!status || !status->exists || !status->isDirectory)
        return false;
    // A GVfs share's folder goes away with the share.
    if (folder.startsWith(m_gvfsRoot + QLatin1Char('/')))
        return true;

    const QList<MountEntry> table = this->table();
    const MountEntry* mount = holdingMount(table, folder, *status);
    if (!mount)
        return true;
    // The mount it was last seen on is gone, also when the folder's path leads there through a
    // symlink.
    const auto last = m_lastMountPoint.constFind(folder);
    if (last != m_lastMountPoint.constEnd() && *last != mount->mountPoint &&
        std::none_of(table.cbegin(), table.cend(),
                     [&](const MountEntry& entry) { return entry.mountPoint == *last; }))
        return false;
    // An fstab mount point between the folder and the mount that holds it now is not mounted.
    for (const FstabEntry& entry : readFstab(m_fstabPath)) {
        const QString mountPoint = QDir::cleanPath(entry.mountPoint);
        if (mountPoint.size() > mount->mountPoint.size() && isUnderMountPoint(folder, mountPoint) &&
            isUnderMountPoint(mountPoint, mount->mountPoint))
            return false;
    }
    m_lastMountPoint.insert(folder, mount->mountPoint);
    return true;
}

const MountEntry* MountVolumeLookup::holdingMount(const QList<MountEntry>& table,
                                                  const QString& folder, const PathStatus& status)
{
    // The kernel's own answer sees through symlinks; the longest matching mount point is the
    // fallback when it gives none.
    if (status.mountId) {
        for (const MountEntry& entry : table) {
            if (entry.id == *status.mountId)
                return &entry;
        }
    }
    return mountHolding(table, folder);
}

std::optional<QUrl> MountVolumeLookup::remountUrl(const QString& path) const
{
    if (path.isEmpty())
        return std::nullopt;
    const QString folder = absoluteClean(path);

    // A GVfs share is one folder below the root, named after the share; anything deeper is a
    // folder inside that share, which mounts with it.
    const QString gvfsPrefix = m_gvfsRoot + QLatin1Char('/');
    if (folder.startsWith(gvfsPrefix)) {
        const QString share = folder.mid(gvfsPrefix.size()).section(QLatin1Char('/'), 0, 0);
        return remountUrlForGvfsShare(share);
    }

    const QList<MountEntry> table = this->table();
    const std::optional<PathStatus> status = m_probe.probe(folder);
    const MountEntry* mount = holdingMount(table, folder, status.value_or(PathStatus{}));
    if (!mount)
        return std::nullopt;
    return remountUrlForMount(mount->fsType, mount->source);
}

} // namespace telvane
