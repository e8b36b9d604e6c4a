#pragma once

#include "platform/MountTable.h"

#include <QHash>
#include <QString>
#include <QUrl>
#include <optional>

namespace telvane::SetupView {

// What the system reports about one mounted volume. A property that could not be read is none.
struct VolumeProperties
{
    QString mountPath;
    std::optional<QString> name;
    std::optional<bool> isRootFileSystem;
    std::optional<bool> isLocal;
    std::optional<bool> isInternal;
    std::optional<bool> isRemovable;
    std::optional<bool> isEjectable;
    std::optional<QUrl> remountUrl;
};

// Filesystem labels by kernel device name ("sdb1"), from a /dev/disk/by-label folder.
QHash<QString, QString> readDiskLabels(const QString& byLabelFolder);

// The properties of a mount from the mount table, with the block device looked up under sysRoot.
VolumeProperties mountProperties(const MountEntry& mount, const QString& sysRoot,
                                 const QHash<QString, QString>& labels);

// The properties of one GVfs mount (an entry of the GVfs folder); none when it is not a
// network share.
std::optional<VolumeProperties> gvfsShareProperties(const QString& gvfsFolder,
                                                    const QString& entryName);

// The address from which a network mount of the mount table was mounted, when it can be told.
std::optional<QUrl> networkMountUrl(const MountEntry& mount);

// The address of a GVfs mount from its folder name ("smb-share:server=nas,share=films").
std::optional<QUrl> gvfsMountUrl(const QString& entryName);

} // namespace telvane::SetupView
