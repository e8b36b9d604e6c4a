#include "library/VolumeDiscovery.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

using namespace telvane;
using namespace telvane::SetupView;
using Kind = Volume::Kind;

namespace {

// A machine described by files: its mount table, the sysfs tree of its block devices, its disk
// labels and its GVfs folder.
class FixtureMachine
{
public:
    QString root() const { return m_dir.path(); }
    QString gvfs() const { return m_dir.path() + QStringLiteral("/run/user/1000/gvfs"); }
    VolumeSources sources() const { return {root(), gvfs()}; }

    void mountinfo(const QByteArray& lines) { write(QStringLiteral("proc/self/mountinfo"), lines); }

    // A block device at sys/devices/{devicePath}, the last component being the device itself
    // and, when `partitionOf` names a disk, the one before it that disk. `bus` gives an
    // ancestor (relative to sys/devices) and the subsystem it belongs to.
    void blockDevice(const QString& majorMinor, const QString& devicePath,
                     std::optional<int> removable, const QString& busDevice = {},
                     const QString& bus = {})
    {
        const QString device = root() + QStringLiteral("/sys/devices/") + devicePath;
        QDir().mkpath(device);
        const QString diskName = devicePath.section(QLatin1Char('/'), -2, -2);
        const bool partition = diskName != QLatin1String("block");
        const QString disk = partition ? QFileInfo(device).path() : device;
        if (partition)
            write(QStringLiteral("sys/devices/") + devicePath + QStringLiteral("/partition"),
                  "1\n");
        if (removable)
            write(QStringLiteral("sys/devices/%1/removable")
                      .arg(partition ? QFileInfo(devicePath).path() : devicePath),
                  QByteArray::number(*removable) + '\n');
        link(QStringLiteral("sys/dev/block/") + majorMinor, device);
        link(QStringLiteral("sys/block/") + QFileInfo(disk).fileName(), disk);
        if (!bus.isEmpty()) {
            QDir().mkpath(root() + QStringLiteral("/sys/bus/") + bus);
            link(QStringLiteral("sys/devices/") + busDevice + QStringLiteral("/subsystem"),
                 root() + QStringLiteral("/sys/bus/") + bus);
        }
    }

    void label(const QString& encodedLabel, const QString& kernelName)
    {
        QDir().mkpath(root() + QStringLiteral("/dev/disk/by-label"));
        QFile::link(QStringLiteral("../../") + kernelName,
                    root() + QStringLiteral("/dev/disk/by-label/") + encodedLabel);
    }

    void gvfsMount(const QString& name) { QDir().mkpath(gvfs() + QLatin1Char('/') + name); }

private:
    void write(const QString& relative, const QByteArray& content)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }

    void link(const QString& relative, const QString& target)
    {
        const QString path = root() + QLatin1Char('/') + relative;
        QDir().mkpath(QFileInfo(path).path());
        QVERIFY(QFile::link(target, path));
    }

    QTemporaryDir m_dir;
};

const QString kSata = QStringLiteral("pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0");
const QString kUsb = QStringLiteral("pci0000:00/0000:00:14.0/usb2/2-1");
const QString kMmc = QStringLiteral("platform/fe320000.mmc/mmc_host/mmc0/mmc0:0001");

QString describe(const QList<Volume>& volumes)
{
    QStringList rows;
    for (const Volume& v : volumes)
        rows.append(QStringLiteral("%1|%2|%3|%4").arg(v.id, v.name).arg(int(v.kind)).arg(v.detail));
    return rows.join(QLatin1Char('\n'));
}

} // namespace

class TestVolumeDiscovery : public QObject
{
    Q_OBJECT

private slots:
    // A desktop with its system mounts, an internal data disk, a kernel SMB mount, a USB stick
    // and an SD card, listed in that order, plus mounts that are no volumes.
    void typicalMachine()
    {
        FixtureMachine machine;
        machine.mountinfo(
            "21 1 8:2 / / rw,relatime - ext4 /dev/sda2 rw\n"
            "22 21 0:5 / /proc rw - proc proc rw\n"
            "23 21 0:20 / /sys rw - sysfs sysfs rw\n"
            "24 23 0:26 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n"
            "25 21 0:6 / /dev rw - devtmpfs udev rw\n"
            "26 25 0:24 / /dev/shm rw - tmpfs tmpfs rw\n"
            "27 21 0:25 / /run rw - tmpfs tmpfs rw\n"
            "28 27 0:40 / /run/user/1000 rw - tmpfs tmpfs rw\n"
            "29 28 0:41 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw\n"
            "30 28 0:42 / /run/user/1000/doc rw - fuse.portal portal rw\n"
            "31 21 8:1 / /boot/efi rw - vfat /dev/sda1 rw\n"
            "32 21 8:3 / /home rw - ext4 /dev/sda3 rw\n"
            "33 21 0:30 / /tmp rw - tmpfs tmpfs rw\n"
            "34 21 7:0 / /snap/core22/1 ro - squashfs /dev/loop0 ro\n"
            "35 21 0:50 / /var/lib/docker/overlay2/abc/merged rw - overlay overlay rw\n"
            "36 21 8:33 / /mnt/archive rw - ext4 /dev/sdc1 rw\n"
            "37 21 0:60 / /mnt/nas rw - cifs //nas.local/Videos rw,vers=3.0\n"
            "38 21 8:17 / /media/me/MYFILMS rw - exfat /dev/sdb1 rw\n"
            "39 27 179:1 / /run/media/me/CARD rw - vfat /dev/mmcblk0p1 rw\n"
            "40 32 8:33 /films /home/me/films rw - ext4 /dev/sdc1 rw\n"
            "41 21 8:17 / /mnt/again rw - exfat /dev/sdb1 rw\n"
            "42 21 8:49 / /mnt/.snapshots rw - ext4 /dev/sdd1 rw\n"
            "43 21 0:61 / /media/me/ram rw - tmpfs tmpfs rw\n"
            "44 21 8:65 /films /mnt/films rw - ext4 /dev/sde1 rw\n");
        machine.blockDevice("8:2", kSata + "/block/sda/sda2", 0);
        machine.blockDevice("8:33", kSata + "/block/sdc/sdc1", 0);
        machine.blockDevice("8:17", kUsb + "/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", 0,
                            kUsb, "usb");
        machine.blockDevice("179:1", kMmc + "/block/mmcblk0/mmcblk0p1", 0, kMmc, "mmc");
        machine.label("My\\x20Films", "sdb1");
        machine.label("root", "sda2");

        const QList<Volume> expected = {
            {"/media/me/MYFILMS", "My Films", Kind::drive, "/media/me/MYFILMS"},
            {"/run/media/me/CARD", "CARD", Kind::drive, "/run/media/me/CARD"},
            {"/mnt/nas", "nas", Kind::share, "Network share · smb://nas.local/Videos"},
            {"/mnt/archive", "archive", Kind::disk, "/mnt/archive"},
        };
        const QList<Volume> volumes = mountedVolumes(machine.sources());
        QCOMPARE(describe(volumes), describe(expected));
    }

    void classification_data()
    {
        QTest::addColumn<QString>("devicePath"); // empty: no sysfs entry for the device
        QTest::addColumn<int>("removable");      // -1: not readable
        QTest::addColumn<QString>("busDevice");
        QTest::addColumn<QString>("bus");
        QTest::addColumn<Kind>("kind");

        const QString sata = kSata + "/block/sdb/sdb1";
        const QString usb = kUsb + "/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1";
        QTest::newRow("internal, fixed") << sata << 0 << ""
                                         << "" << Kind::disk;
        QTest::newRow("removable medium") << sata << 1 << ""
                                          << "" << Kind::drive;
        QTest::newRow("whole disk, removable") << kSata + "/block/sdb" << 1 << ""
                                               << "" << Kind::drive;
        QTest::newRow("usb disk that is not removable") << usb << 0 << kUsb << "usb" << Kind::drive;
        QTest::newRow("firewire") << sata << 0 << kSata << "firewire" << Kind::drive;
        QTest::newRow("sd card") << kMmc + "/block/mmcblk0/mmcblk0p1" << 0 << kMmc << "mmc"
                                 << Kind::drive;
        QTest::newRow("nothing reported") << "" << -1 << ""
                                          << "" << Kind::disk;
        QTest::newRow("removable not readable") << sata << -1 << ""
                                                << "" << Kind::disk;
        QTest::newRow("removable not readable, usb") << usb << -1 << kUsb << "usb" << Kind::drive;
    }

    void classification()
    {
        QFETCH(QString, devicePath);
        QFETCH(int, removable);
        QFETCH(QString, busDevice);
        QFETCH(QString, bus);
        QFETCH(Kind, kind);
        FixtureMachine machine;
        machine.mountinfo("21 1 8:2 / / rw - ext4 /dev/sda2 rw\n"
                          "30 21 8:17 / /media/me/Disk rw - ext4 /dev/sdb1 rw\n");
        if (!devicePath.isEmpty())
            machine.blockDevice("8:17", devicePath,
                                removable < 0 ? std::nullopt : std::optional<int>(removable),
                                busDevice, bus);
        const QList<Volume> volumes = mountedVolumes(machine.sources());
        QCOMPARE(volumes.size(), 1);
        QCOMPARE(volumes[0].kind, kind);
        QCOMPARE(volumes[0].detail, QStringLiteral("/media/me/Disk"));
    }

    // Listed as disk, share, drive, drive, the list reads drive, drive, share, disk.
    void sortedByKindKeepingListedOrder()
    {
        FixtureMachine machine;
        machine.mountinfo("30 1 8:33 / /mnt/disk rw - ext4 /dev/sdc1 rw\n"
                          "31 1 0:60 / /mnt/share rw - nfs4 nas:/export/films rw\n"
                          "32 1 8:17 / /media/second rw - vfat /dev/sdb1 rw\n"
                          "33 1 8:49 / /media/first rw - vfat /dev/sdd1 rw\n");
        machine.blockDevice("8:33", kSata + "/block/sdc/sdc1", 0);
        machine.blockDevice("8:17", kSata + "/block/sdb/sdb1", 1);
        machine.blockDevice("8:49", kSata + "/block/sdd/sdd1", 1);
        const QList<Volume> volumes = mountedVolumes(machine.sources());
        QStringList ids;
        for (const Volume& v : volumes)
            ids.append(v.id);
        QCOMPARE(ids, (QStringList{"/media/second", "/media/first", "/mnt/share", "/mnt/disk"}));
        QCOMPARE(volumes[2].detail, QStringLiteral("Network share · nfs://nas/export/films"));
    }

    // Shares of the mount table come first, then those of the GVfs folder by name; only GVfs
    // backends that reach another machine are shares.
    void shares()
    {
        FixtureMachine machine;
        machine.mountinfo("30 1 0:60 / /mnt/box rw - fuse.sshfs me@box.lan:/srv/films rw\n"
                          "31 1 0:61 / /mnt/ceph rw - ceph 10.0.0.1:6789:/ rw\n");
        machine.gvfsMount("smb-share:server=nas.local,share=my%20films,user=me");
        machine.gvfsMount("mtp:host=Phone");
        machine.gvfsMount("dav:host=cloud.example,ssl=true,user=me,prefix=%2Fremote.php%2Fwebdav");
        machine.gvfsMount(".hidden");
        const QString gvfs = machine.gvfs();
        const QList<Volume> expected = {
            {"/mnt/box", "box", Kind::share, "Network share · sftp://box.lan/srv/films"},
            {"/mnt/ceph", "ceph", Kind::share, "Network share · /mnt/ceph"},
            {gvfs + "/dav:host=cloud.example,ssl=true,user=me,prefix=%2Fremote.php%2Fwebdav",
             "dav:host=cloud.example,ssl=true,user=me,prefix=%2Fremote.php%2Fwebdav", Kind::share,
             "Network share · davs://cloud.example/remote.php/webdav"},
            {gvfs + "/smb-share:server=nas.local,share=my%20films,user=me",
             "smb-share:server=nas.local,share=my%20films,user=me", Kind::share,
             "Network share · smb://nas.local/my%20films"},
        };
        QCOMPARE(describe(mountedVolumes(machine.sources())), describe(expected));
    }

    void unreadableMachineListsNothing()
    {
        QTemporaryDir dir;
        QVERIFY(mountedVolumes({dir.path(), dir.filePath(QStringLiteral("gvfs"))}).isEmpty());
    }

    // Whatever the running machine has, its root filesystem and its system mounts never show.
    void runningMachine()
    {
        for (const Volume& volume : mountedVolumes()) {
            QVERIFY(volume.id != QLatin1String("/"));
            QVERIFY(!volume.id.startsWith(QLatin1String("/proc")));
            QVERIFY(!volume.id.startsWith(QLatin1String("/sys")));
        }
    }

    void displayAddress_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("shown");
        QTest::newRow("user and password") << "smb://me:s3cret@nas.local/Films"
                                           << "smb://nas.local/Films";
        QTest::newRow("user, port and path") << "sftp://me@box:2222/home/me/films"
                                             << "sftp://box:2222/home/me/films";
        QTest::newRow("nothing to remove") << "afp://nas.local/Share"
                                           << "afp://nas.local/Share";
        QTest::newRow("escapes kept") << "smb://me@nas/My%20Films"
                                      << "smb://nas/My%20Films";
    }

    void displayAddress()
    {
        QFETCH(QString, url);
        QFETCH(QString, shown);
        QCOMPARE(SetupView::displayAddress(QUrl(url)), shown);
    }
};

QTEST_GUILESS_MAIN(TestVolumeDiscovery)
#include "tst_VolumeDiscovery.moc"
