/*
 * Reads the kernel's mount table and fstab through libmount into plain Qt values, and finds which
 * mount holds a path. Both readers share one walk over the parsed table, differing in the parser
 * they pass and the fields they copy. The path lookup compares text alone, without touching the
 * file system.
 */
#include "MountTable.h"

#include <libmount/libmount.h>
#include <memory>
#include <sys/sysmacros.h>

namespace telvane {

namespace {

// Copies the string, because libmount's own goes away with the table. Null becomes a null QString.
QString text(const char* value)
{
    return value ? QString::fromUtf8(value) : QString();
}

struct TableDeleter
{
    void operator()(libmnt_table* table) const { mnt_unref_table(table); }
};
struct IterDeleter
{
    void operator()(libmnt_iter* iter) const { mnt_free_iter(iter); }
};

// Parses a table file with `parse` and hands each of its filesystems to `take`, in file order.
// An unreadable file hands over nothing.
template <typename Parse, typename Take>
void forEachFilesystem(const QString& path, Parse parse, Take take)
{
    std::unique_ptr<libmnt_table, TableDeleter> table(mnt_new_table());
    if (!table || parse(table.get(), path.toLocal8Bit().constData()) != 0)
        return;
    std::unique_ptr<libmnt_iter, IterDeleter> iter(mnt_new_iter(MNT_ITER_FORWARD));
    if (!iter)
        return;
    libmnt_fs* fs = nullptr;
    // The table owns each fs, so `take` must copy what it needs before the table is released on
    // return.
    while (mnt_table_next_fs(table.get(), iter.get(), &fs) == 0)
        take(fs);
}

} // namespace

QList<MountEntry> readMountTable(const QString& mountinfoPath)
{
    QList<MountEntry> entries;
    forEachFilesystem(mountinfoPath, mnt_table_parse_file, [&entries](libmnt_fs* fs) {
        MountEntry entry;
        entry.id = mnt_fs_get_id(fs);
        entry.parentId = mnt_fs_get_parent_id(fs);
        const dev_t device = mnt_fs_get_devno(fs);
        entry.major = major(device);
        entry.minor = minor(device);
        entry.root = text(mnt_fs_get_root(fs));
        entry.mountPoint = text(mnt_fs_get_target(fs));
        entry.fsType = text(mnt_fs_get_fstype(fs));
        entry.source = text(mnt_fs_get_source(fs));
        entry.fsOptions = text(mnt_fs_get_fs_options(fs));
        entry.isNetwork = mnt_fs_is_netfs(fs) == 1;
        entry.isPseudo = mnt_fs_is_pseudofs(fs) == 1;
        entries.append(entry);
    });
    return entries;
}

QList<FstabEntry> readFstab(const QString& fstabPath)
{
    QList<FstabEntry> entries;
    forEachFilesystem(fstabPath, mnt_table_parse_fstab, [&entries](libmnt_fs* fs) {
        FstabEntry entry;
        entry.source = text(mnt_fs_get_source(fs));
        entry.mountPoint = text(mnt_fs_get_target(fs));
        entry.fsType = text(mnt_fs_get_fstype(fs));
        const char* options = mnt_fs_get_options(fs);
        for (const char* name : {"user", "users", "owner", "group"}) {
            char* value = nullptr;
            size_t size = 0;
            // Matches whole option names, so "nouser" does not count as "user".
            if (options && mnt_optstr_get_option(options, name, &value, &size) == 0)
                entry.usersMayMount = true;
        }
        entries.append(entry);
    });
    return entries;
}

bool isUnderMountPoint(const QString& path, const QString& mountPoint)
{
    // The root already ends in the slash that the test below expects after the mount point.
    if (mountPoint == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    // Past the equality test, a path that starts with the mount point is longer, so `at` stays in
    // range. "/mnt/nas2" starts with "/mnt/nas", but its character 8 is "2", not a slash.
    return path == mountPoint ||
           (path.startsWith(mountPoint) && path.at(mountPoint.size()) == QLatin1Char('/'));
}

const MountEntry* mountHolding(const QList<MountEntry>& table, const QString& absolutePath)
{
    const MountEntry* best = nullptr;
    for (const MountEntry& entry : table) {
        if (!isUnderMountPoint(absolutePath, entry.mountPoint))
            continue;
        // Two matches of equal length are the same path, so >= lets the later mount win. The
        // result points into `table`.
        if (!best || entry.mountPoint.size() >= best->mountPoint.size())
            best = &entry;
    }
    return best;
}

} // namespace telvane
