#include "platform/MountVolumeLookup.h"

#include "platform/MountTable.h"
#include "platform/RemountUrl.h"

#include <QDir>
#include <QFileInfo>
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
      m_probe(std::move(options.stat), options.statBound)
{}

bool MountVolumeLookup::isOnlineDirectory(const QString& path) const
{
    if (path.isEmpty())
        return false;
    const std::optional<PathStatus> status = m_probe.probe(absoluteClean(path));
    return status && status->exists && status->isDirectory;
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

    const QList<MountEntry> table = readMountTable(m_mountinfoPath);
    const MountEntry* mount = nullptr;
    // The kernel's own answer sees through symlinks; the longest matching mount point is the
    // fallback when it gives none.
    const std::optional<PathStatus> status = m_probe.probe(folder);
    if (status && status->mountId) {
        for (const MountEntry& entry : table) {
            if (entry.id == *status->mountId)
                mount = &entry;
        }
    }
    if (!mount)
        mount = mountHolding(table, folder);
    if (!mount)
        return std::nullopt;
    return remountUrlForMount(mount->fsType, mount->source);
}

} // namespace telvane
