/*
 * Works out what is known of one volume, either from its mount table entry or from the name of its
 * GVfs entry. A network mount needs no device and returns early with its address. For other mounts
 * the device number leads through sysfs to the device's folder, which gives the kernel name for
 * the label lookup, the whole disk, its removable flag and its bus. What sysfs does not tell stays
 * unset, which callers must treat as different from false.
 */
#include "VolumeProperties.h"

#include "platform/RemountUrl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>

namespace telvane::SetupView {

namespace {

// Filesystems whose data lives on another machine.
bool isNetworkFileSystem(const QString& type)
{
    static const QStringList types = {
        QStringLiteral("cifs"),       QStringLiteral("smb3"),
        QStringLiteral("smbfs"),      QStringLiteral("nfs"),
        QStringLiteral("nfs4"),       QStringLiteral("afs"),
        QStringLiteral("ceph"),       QStringLiteral("glusterfs"),
        QStringLiteral("fuse.sshfs"), QStringLiteral("fuse.curlftpfs"),
        QStringLiteral("davfs")};
    return types.contains(type);
}

// GVfs backends that reach another machine. The others (phones, cameras, archives, trash) are
// local and GVfs lists them too.
bool isGvfsNetworkType(const QString& type)
{
    static const QStringList types = {
        QStringLiteral("smb-share"), QStringLiteral("smb-server"), QStringLiteral("sftp"),
        QStringLiteral("ftp"),       QStringLiteral("ftps"),       QStringLiteral("dav"),
        QStringLiteral("davs"),      QStringLiteral("afp-volume"), QStringLiteral("nfs")};
    return types.contains(type);
}

// udev writes every byte that is unsafe in a file name as "\xNN".
QString decodeUdevName(const QByteArray& encoded)
{
    QByteArray bytes;
    bytes.reserve(encoded.size());
    for (qsizetype i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x') {
            bool ok = false;
            const int value = encoded.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                bytes.append(char(value));
                // Together with the loop's own increment this passes over all four characters of
                // the escape.
                i += 3;
                continue;
            }
        }
        bytes.append(encoded[i]);
    }
    return QString::fromUtf8(bytes);
}

std::optional<bool> readFlag(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    // Sysfs ends its values with a newline, which would defeat the comparisons. Content other than
    // 1 or 0 counts as unknown.
    const QByteArray value = file.readAll().trimmed();
    if (value == "1")
        return true;
    if (value == "0")
        return false;
    return std::nullopt;
}

// mmc is kept apart from hotplug because it makes a volume external without making it removable.
enum class Bus { other, hotplug, mmc };

// The bus of a block device: the first device above it that belongs to a hot-plug bus.
Bus busOf(const QString& deviceDir, const QString& devicesRoot)
{
    // Climbs from the disk towards the devices root, and the nearest match wins. The name of a
    // device's bus is the last part of its "subsystem" link; a folder without that link gives an
    // empty name and is passed over. Both paths must be canonical for the prefix test to hold.
    for (QString dir = deviceDir; dir.startsWith(devicesRoot) && dir.size() > devicesRoot.size();
         dir = QFileInfo(dir).path()) {
        const QString subsystem =
            QFileInfo(QFileInfo(dir + QStringLiteral("/subsystem")).symLinkTarget()).fileName();
        if (subsystem == QLatin1String("usb") || subsystem == QLatin1String("ieee1394") ||
            subsystem == QLatin1String("firewire"))
            return Bus::hotplug;
        if (subsystem == QLatin1String("mmc"))
            return Bus::mmc;
    }
    return Bus::other;
}

} // namespace

QHash<QString, QString> readDiskLabels(const QString& byLabelFolder)
{
    QHash<QString, QString> labels;
    std::error_code error;
    for (const auto& entry :
         std::filesystem::directory_iterator(byLabelFolder.toStdString(), error)) {
        std::error_code linkError;
        // Only the link's text is read, so the target need not exist. An entry "Films" pointing to
        // "../../sdb1" is stored as "sdb1" with the label "Films"; an entry that is not a link is
        // skipped.
        const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), linkError);
        if (linkError)
            continue;
        const QByteArray encoded = QByteArray::fromStdString(entry.path().filename().string());
        labels.insert(QString::fromStdString(target.filename().string()), decodeUdevName(encoded));
    }
    return labels;
}

VolumeProperties mountProperties(const MountEntry& mount, const QString& sysRoot,
                                 const QHash<QString, QString>& labels)
{
    VolumeProperties properties;
    properties.mountPath = mount.mountPoint;
    properties.isRootFileSystem = mount.mountPoint == QLatin1String("/");
    const bool network = mount.isNetwork || isNetworkFileSystem(mount.fsType);
    properties.isLocal = !network;
    if (network) {
        properties.remountUrl = networkMountUrl(mount);
        return properties;
    }

    // canonicalFilePath resolves the links and gives an empty string for a path that does not
    // exist, which is tested further down. For 8:17 the link typically ends in a folder such as
    // ".../block/sdb/sdb1".
    const QString devicesRoot =
        QFileInfo(sysRoot + QStringLiteral("/sys/devices")).canonicalFilePath();
    const QString device =
        QFileInfo(sysRoot +
                  QStringLiteral("/sys/dev/block/%1:%2").arg(mount.major).arg(mount.minor))
            .canonicalFilePath();
    QString kernelName = QFileInfo(device).fileName();
    // Some filesystems, such as btrfs, report a device number that has no entry in sysfs. The
    // source "/dev/sdb1" still gives "sdb1", so the label can be found even though the other
    // properties stay unset.
    if (kernelName.isEmpty() && mount.source.startsWith(QLatin1String("/dev/")))
        kernelName = QFileInfo(mount.source).fileName();
    if (labels.contains(kernelName))
        properties.name = labels.value(kernelName);
    if (device.isEmpty() || devicesRoot.isEmpty())
        return properties;

    // Only a partition's folder holds a "partition" file, and its parent is the whole disk, where
    // the removable flag is: sdb1 leads to sdb.
    const QString disk = QFileInfo::exists(device + QStringLiteral("/partition"))
                             ? QFileInfo(device).path()
                             : device;
    const std::optional<bool> removableFlag = readFlag(
        sysRoot + QStringLiteral("/sys/block/%1/removable").arg(QFileInfo(disk).fileName()));
    const Bus bus = busOf(disk, devicesRoot);

    // A USB hard disk reports 0 in the flag, yet its bus makes it removable. A built-in disk with
    // 0 on another bus becomes not removable and internal, and a card on the mmc bus with 0 not
    // removable but external. With no flag and no known bus, all three properties stay unset.
    if (removableFlag == true || bus == Bus::hotplug)
        properties.isRemovable = true;
    else if (removableFlag.has_value())
        properties.isRemovable = false;
    // On Linux every removable medium and every hot-plug device can be ejected.
    properties.isEjectable = properties.isRemovable;
    if (properties.isRemovable == true || bus != Bus::other)
        properties.isInternal = false;
    else if (properties.isRemovable.has_value())
        properties.isInternal = true;
    return properties;
}

std::optional<VolumeProperties> gvfsShareProperties(const QString& gvfsFolder,
                                                    const QString& entryName)
{
    // The backend is the part before the first colon: "smb-share:server=nas,share=films" is
    // accepted as "smb-share".
    if (!isGvfsNetworkType(entryName.section(QLatin1Char(':'), 0, 0)))
        return std::nullopt;
    VolumeProperties properties;
    properties.mountPath = gvfsFolder + QLatin1Char('/') + entryName;
    properties.isRootFileSystem = false;
    properties.isLocal = false;
    properties.remountUrl = gvfsMountUrl(entryName);
    return properties;
}

std::optional<QUrl> networkMountUrl(const MountEntry& mount)
{
    return remountUrlForMount(mount.fsType, mount.source);
}

std::optional<QUrl> gvfsMountUrl(const QString& entryName)
{
    return remountUrlForGvfsShare(entryName);
}

} // namespace telvane::SetupView
