#pragma once

#include "platform/MountTable.h"
#include "platform/PathProbe.h"
#include "platform/VolumeLookup.h"

#include <QHash>
#include <functional>

namespace telvane {

struct MountVolumeLookupOptions
{
    QString mountinfoPath = QStringLiteral("/proc/self/mountinfo");
    // Where GVfs shows its shares, one folder each; empty means $XDG_RUNTIME_DIR/gvfs.
    QString gvfsRoot;
    // Where the drives and shares the system knows of are listed with their mount points.
    QString fstabPath = QStringLiteral("/etc/fstab");
    // The table as the mount monitor last read it; none reads mountinfoPath at every lookup.
    std::function<QList<MountEntry>()> mountTable;
    PathStatFunction stat = statPath;
    std::chrono::milliseconds statBound{1000};
};

// Folder facts from the kernel's mount table and GVfs. Every stat of the folder goes through a
// bounded probe, so a share whose server went away costs the caller at most the bound.
//
// A drive or share mounted at the folder itself, or above it, leaves its mount point behind as
// an empty folder when it goes away; that folder is not the video folder. So a folder is online
// only while the mount it was last seen on is still mounted, and while no fstab entry between
// the folder and the mount that now holds it is missing from the table.
class MountVolumeLookup : public VolumeLookup
{
public:
    MountVolumeLookup();
    explicit MountVolumeLookup(MountVolumeLookupOptions options);

    bool isOnlineDirectory(const QString& path) const override;
    std::optional<QUrl> remountUrl(const QString& path) const override;

private:
    QList<MountEntry> table() const;
    static const MountEntry* holdingMount(const QList<MountEntry>& table, const QString& folder,
                                          const PathStatus& status);

    QString m_mountinfoPath;
    QString m_gvfsRoot;
    QString m_fstabPath;
    std::function<QList<MountEntry>()> m_mountTable;
    PathProbe m_probe;
    // Each folder's mount point when it was last found online.
    mutable QHash<QString, QString> m_lastMountPoint;
};

} // namespace telvane
