#pragma once

#include <QList>
#include <QString>

namespace telvane {

// One line of a mountinfo table, with the escapes of paths and sources already decoded.
struct MountEntry
{
    int id = 0;
    int parentId = 0;
    unsigned major = 0;
    unsigned minor = 0;
    QString root;       // the part of the filesystem that is mounted: "/" unless a bind mount
    QString mountPoint;
    QString fsType;
    QString source;
    QString fsOptions;
    bool isNetwork = false;
    bool isPseudo = false;
};

// Parses a mountinfo file (by default the process's own) with libmount. An unreadable file gives
// an empty table.
QList<MountEntry> readMountTable(const QString& mountinfoPath = QStringLiteral("/proc/self/mountinfo"));

// Whether an absolute path is the mount point or lies below it, by whole path components.
bool isUnderMountPoint(const QString& path, const QString& mountPoint);

// The mount that holds an absolute path: the longest mount point that matches whole path
// components; of two mounts on the same point the later one, which hides the earlier. Null when
// the table is empty.
const MountEntry* mountHolding(const QList<MountEntry>& table, const QString& absolutePath);

// One line of an fstab file.
struct FstabEntry
{
    QString source;
    QString mountPoint;
    QString fsType;
    // Mountable by a user other than root: the "user", "users", "owner" or "group" option.
    bool usersMayMount = false;
};

// Parses an fstab file with libmount. An unreadable file gives an empty table.
QList<FstabEntry> readFstab(const QString& fstabPath = QStringLiteral("/etc/fstab"));

} // namespace telvane
