/*
 * Builds the setup wizard's list of volumes from two sources: the kernel's mount table and the
 * folder where GVfs shows its shares. The table is first reduced to mounts a user would recognise,
 * then both sources are turned into VolumeProperties and from there into rows by the same
 * function. The GVfs mount itself is filtered out by its type, so its shares enter through the
 * folder listing alone. A final stable sort groups the rows by kind.
 */
#include "VolumeDiscovery.h"

#include "VolumeProperties.h"
#include "platform/MountTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <algorithm>
#include <filesystem>

namespace telvane::SetupView {

namespace {

// Kernel and system filesystems that never hold a library. fuse.gvfsd-fuse is the GVfs folder
// itself; its shares are listed one by one instead.
bool isSystemFileSystem(const MountEntry& mount)
{
    static const QSet<QString> types = {
        QStringLiteral("proc"),        QStringLiteral("sysfs"),
        QStringLiteral("devtmpfs"),    QStringLiteral("devpts"),
        QStringLiteral("tmpfs"),       QStringLiteral("ramfs"),
        QStringLiteral("securityfs"),  QStringLiteral("pstore"),
        QStringLiteral("bpf"),         QStringLiteral("debugfs"),
        QStringLiteral("tracefs"),     QStringLiteral("configfs"),
        QStringLiteral("fusectl"),     QStringLiteral("mqueue"),
        QStringLiteral("hugetlbfs"),   QStringLiteral("binfmt_misc"),
        QStringLiteral("autofs"),      QStringLiteral("rpc_pipefs"),
        QStringLiteral("nsfs"),        QStringLiteral("efivarfs"),
        QStringLiteral("overlay"),     QStringLiteral("squashfs"),
        QStringLiteral("fuse.portal"), QStringLiteral("fuse.gvfsd-fuse")};
    // The prefix covers both cgroup and cgroup2.
    return mount.isPseudo || types.contains(mount.fsType) ||
           mount.fsType.startsWith(QLatin1String("cgroup"));
}

bool isUnder(const QString& path, const QString& folder)
{
    // The slash is part of the prefix so that "/devices" does not count as lying under "/dev".
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

bool isSystemMountPoint(const QString& path)
{
    // These are compared whole, so a disk mounted at "/srv" is left out while one at "/srv/films"
    // stays.
    static const QSet<QString> points = {QStringLiteral("/boot"), QStringLiteral("/boot/efi"),
                                         QStringLiteral("/home"), QStringLiteral("/usr"),
                                         QStringLiteral("/var"),  QStringLiteral("/opt"),
                                         QStringLiteral("/srv"),  QStringLiteral("/tmp")};
    if (points.contains(path))
        return true;
    // Desktop systems commonly mount removable media below /run/media, hence the exception to the
    // rule for /run.
    if (isUnder(path, QStringLiteral("/run")) && !isUnder(path, QStringLiteral("/run/media")))
        return true;
    return isUnder(path, QStringLiteral("/dev")) || isUnder(path, QStringLiteral("/proc")) ||
           isUnder(path, QStringLiteral("/sys"));
}

bool hasHiddenComponent(const QString& path)
{
    // One hidden folder anywhere in the path is enough: "/mnt/.snapshots/1" is left out.
    const QStringList components = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return std::any_of(components.begin(), components.end(),
                       [](const QString& c) { return c.startsWith(QLatin1Char('.')); });
}

// The mounts a user would call volumes, in table order. A bind mount shows a folder of a
// filesystem that is already mounted (or a second view of all of it); a mount point mounted over
// again shows only the newest mount.
QList<MountEntry> volumeMounts(const QList<MountEntry>& table)
{
    QList<MountEntry> mounts;
    QSet<QPair<unsigned, unsigned>> devicesSeen;
    for (qsizetype i = 0; i < table.size(); ++i) {
        const MountEntry& mount = table[i];
        const QPair<unsigned, unsigned> device{mount.major, mount.minor};
        const bool bind = mount.root != QLatin1String("/") || devicesSeen.contains(device);
        // Recorded before the filters below, so that a device first seen at a system mount point
        // still counts as seen. If 8:1 is mounted at "/home" and again at "/mnt/copy", neither
        // becomes a volume.
        devicesSeen.insert(device);
        if (bind || isSystemFileSystem(mount) || isSystemMountPoint(mount.mountPoint) ||
            hasHiddenComponent(mount.mountPoint))
            continue;
        // Only later entries can cover this one, so the search starts after it; for the last entry
        // the range is empty.
        const bool hidden =
            std::any_of(table.begin() + i + 1, table.end(), [&](const MountEntry& later) {
                return later.mountPoint == mount.mountPoint;
            });
        if (!hidden)
            mounts.append(mount);
    }
    return mounts;
}

QStringList gvfsEntries(const QString& gvfsFolder)
{
    QStringList names;
    if (gvfsFolder.isEmpty())
        return names;
    // Only the folder's own listing is read: looking at an entry itself would ask its server.
    std::error_code error;
    // With the error code, a folder that is missing or cannot be opened gives an empty iteration
    // instead of an exception.
    for (const auto& entry : std::filesystem::directory_iterator(gvfsFolder.toStdString(), error)) {
        const QString name = QString::fromStdString(entry.path().filename().string());
        if (!name.startsWith(QLatin1Char('.')))
            names.append(name);
    }
    // Directory order is unspecified; sorting keeps the rows in the same order from one listing to
    // the next.
    names.sort();
    return names;
}

QString lastComponent(const QString& path)
{
    // Empty sections are skipped, so "/mnt/films/" gives "films". The path "/" has no component
    // and is returned whole.
    const QString name = path.section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty);
    return name.isEmpty() ? path : name;
}

std::optional<Volume> volumeFrom(const VolumeProperties& properties)
{
    // Comparing an optional with true or false is false when it is unset. An unknown property
    // therefore never drops a volume, makes it a share or marks it as external.
    if (properties.isRootFileSystem == true)
        return std::nullopt;
    Volume volume;
    volume.id = properties.mountPath;
    volume.name = properties.name.value_or(lastComponent(properties.mountPath));
    if (properties.isLocal == false) {
        volume.kind = Volume::Kind::share;
        const QString address =
            properties.remountUrl ? displayAddress(*properties.remountUrl) : properties.mountPath;
        volume.detail =
            QCoreApplication::translate("VolumeDiscovery", "Network share · %1").arg(address);
        return volume;
    }
    // One positive sign is enough. When all three are unknown the volume is listed as a disk.
    const bool external = properties.isInternal == false || properties.isRemovable == true ||
                          properties.isEjectable == true;
    volume.kind = external ? Volume::Kind::drive : Volume::Kind::disk;
    volume.detail = properties.mountPath;
    return volume;
}

} // namespace

VolumeSources VolumeSources::system()
{
    VolumeSources sources;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // Without the variable gvfsFolder stays empty, which gvfsEntries takes as having no shares to
    // list.
    if (!runtime.isEmpty())
        sources.gvfsFolder = runtime + QStringLiteral("/gvfs");
    return sources;
}

QList<Volume> mountedVolumes(const VolumeSources& sources)
{
    // The paths below begin with a slash themselves, so "/" becomes an empty prefix, while a
    // fixture root such as "/tmp/tree" is put in front as it is. The GVfs folder is used without
    // this prefix.
    const QString root = sources.root == QLatin1String("/") ? QString() : sources.root;
    const QHash<QString, QString> labels =
        readDiskLabels(root + QStringLiteral("/dev/disk/by-label"));

    QList<Volume> volumes;
    const auto table = readMountTable(root + QStringLiteral("/proc/self/mountinfo"));
    for (const MountEntry& mount : volumeMounts(table)) {
        if (auto volume = volumeFrom(mountProperties(mount, root, labels)))
            volumes.append(*volume);
    }
    for (const QString& entry : gvfsEntries(sources.gvfsFolder)) {
        if (auto properties = gvfsShareProperties(sources.gvfsFolder, entry)) {
            if (auto volume = volumeFrom(*properties))
                volumes.append(*volume);
        }
    }
    // Compares by the declaration order of Kind. The sort has to be stable to keep the source
    // order within a kind: disk A, drive B, share C, drive D become B, D, C, A, and shares from
    // the mount table stay ahead of those from GVfs.
    std::stable_sort(volumes.begin(), volumes.end(),
                     [](const Volume& a, const Volume& b) { return a.kind < b.kind; });
    return volumes;
}

QString displayAddress(const QUrl& url)
{
    if (!url.isValid())
        return url.toString(QUrl::FullyEncoded);
    QUrl shown = url;
    shown.setUserInfo(QString());
    const QString printed = shown.toString(QUrl::FullyEncoded);
    return printed.isEmpty() ? url.toString(QUrl::FullyEncoded) : printed;
}

} // namespace telvane::SetupView
