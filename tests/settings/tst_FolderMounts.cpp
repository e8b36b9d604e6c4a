#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/LoginWakeMonitor.h"
#include "platform/MountMonitor.h"
#include "platform/MountVolumeLookup.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// The process's mount table as a file, with the mount at `mountPoint` (if any) shown as coming
// from `source` with the type `fsType`: a network share that the test can mount as tmpfs.
bool writeRelabelledTable(const QString& into, const QString& mountPoint, const QString& fsType,
                          const QString& source)
{
    QFile real(QStringLiteral("/proc/self/mountinfo"));
    if (!real.open(QIODevice::ReadOnly))
        return false;
    QByteArray table;
    for (const QByteArray& line : real.readAll().split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        if (!fsType.isEmpty() && fields.size() > 4 && fields[4] == mountPoint.toUtf8() &&
            dash > 0 && dash + 3 < fields.size()) {
            QList<QByteArray> changed = fields.mid(0, dash + 1);
            changed << fsType.toUtf8() << source.toUtf8() << fields.mid(dash + 3);
            table += changed.join(' ') + '\n';
        } else {
            table += line + '\n';
        }
    }
    QFile out(into);
    return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(table) == table.size();
}

} // namespace

// The video folder on a real filesystem that comes and goes: the kernel's mount table, watched
// as the application watches it, moves the folder's status.
class TestFolderMounts : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void cleanup()
    {
        if (mountsUnavailableReason().isEmpty())
            runShell(
                QStringLiteral("for m in '%1/drive' '%1/staging' '%1/Films'; do ! mountpoint -q "
                               "\"$m\" || umount \"$m\"; done")
                    .arg(m_dir.path()));
    }

    void mountAndUnmountMoveTheFolderStatus()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        const QString drive = m_dir.filePath(QStringLiteral("drive"));
        const QString staging = m_dir.filePath(QStringLiteral("staging"));
        const QString folder = drive + QStringLiteral("/Films");
        QVERIFY(QDir().mkpath(drive));
        QVERIFY(QDir().mkpath(staging));
        QVERIFY(
            runShell(QStringLiteral("mount -t tmpfs drive '%1' && mkdir '%1/Films'").arg(drive)));

        SettingsHome home;
        FakeLoginItem loginItem;
        FakeWorkspace workspace;
        MountVolumeLookup volumes;
        LinuxWorkspaceNotifications notifications(new MountMonitor, new LoginWakeMonitor);
        SettingsPlatform platform;
        platform.loginItem = &loginItem;
        platform.volumes = &volumes;
        platform.workspace = &workspace;
        platform.notifications = &notifications;
        AppSettings settings(platform);
        settings.setMediaRoot(folder);
        QVERIFY(settings.folderOnline());
        QCOMPARE(settings.remountURL(), std::nullopt);

        // The drive is unplugged.
        QVERIFY(runShell(QStringLiteral("umount '%1'").arg(drive)));
        QVERIFY(waitUntil([&] { return !settings.folderOnline(); }));

        // It comes back, the folder already on it: moved into place in one step.
        QVERIFY(runShell(QStringLiteral("mount -t tmpfs drive '%1' && mkdir '%1/Films' && "
                                        "mount --move '%1' '%2'")
                             .arg(staging, drive)));
        QVERIFY(waitUntil([&] { return settings.folderOnline(); }));
        // A local drive: nothing to reconnect.
        QCOMPARE(settings.remountURL(), std::nullopt);
        QVERIFY(workspace.remounts.isEmpty());
    }

    // The video folder is itself the mount point: once its drive or share is gone it stays
    // behind as an empty folder, which is not the video folder.
    void aFolderThatIsAMountPointGoesOfflineWithItsMount_data()
    {
        QTest::addColumn<QString>("fsType");
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("remount");
        QTest::addColumn<bool>("throughSymlink");
        QTest::newRow("drive") << QString() << QString() << QString() << false;
        QTest::newRow("nfs share") << "nfs"
                                   << "nas:/export"
                                   << "nfs://nas/export" << false;
        QTest::newRow("drive, through a symlink") << QString() << QString() << QString() << true;
    }
    void aFolderThatIsAMountPointGoesOfflineWithItsMount()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        QFETCH(QString, fsType);
        QFETCH(QString, source);
        QFETCH(QString, remount);
        QFETCH(bool, throughSymlink);
        const std::optional<QUrl> remountUrl =
            remount.isEmpty() ? std::nullopt : std::optional<QUrl>(QUrl(remount));
        const QString folder = m_dir.filePath(QStringLiteral("Films"));
        const QString staging = m_dir.filePath(QStringLiteral("staging"));
        const QString table = m_dir.filePath(QStringLiteral("mountinfo"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QDir().mkpath(staging));
        QVERIFY(runShell(
            QStringLiteral("mount -t tmpfs films '%1' && touch '%1/film.mkv'").arg(folder)));
        QVERIFY(writeRelabelledTable(table, folder, fsType, source));

        SettingsHome home;
        FakeLoginItem loginItem;
        FakeWorkspace workspace;
        MountVolumeLookupOptions options;
        options.mountinfoPath = table;
        options.fstabPath = m_dir.filePath(QStringLiteral("no-fstab"));
        MountVolumeLookup volumes(options);
        LinuxWorkspaceNotifications notifications(new MountMonitor, new LoginWakeMonitor);
        SettingsPlatform platform;
        platform.loginItem = &loginItem;
        platform.volumes = &volumes;
        platform.workspace = &workspace;
        platform.notifications = &notifications;
        platform.reconnectIntervalMs = 50;
        platform.reconnectChecks = 2;
        AppSettings settings(platform);
        const QString link = m_dir.filePath(QStringLiteral("Videos"));
        QFile::remove(link);
        QVERIFY(QFile::link(folder, link));
        settings.setMediaRoot(throughSymlink ? link : folder);
        QVERIFY(settings.folderOnline());
        QCOMPARE(settings.remountURL(), remountUrl);

        QVERIFY(runShell(QStringLiteral("umount '%1'").arg(folder)));
        QVERIFY(writeRelabelledTable(table, folder, fsType, source));
        QVERIFY(QFileInfo(folder).isDir());
        QVERIFY(waitUntil([&] { return !settings.folderOnline(); }));
        QCOMPARE(settings.remountURL(), remountUrl);
        QCOMPARE(home.preference(QStringLiteral("tl_remountURL")).toString(), remount);

        // A wake brings a known share back by itself; a drive has nothing to open.
        emit notifications.didWake();
        QCOMPARE(workspace.remounts, remountUrl ? QList<QUrl>{*remountUrl} : QList<QUrl>{});

        QVERIFY(runShell(QStringLiteral("mount -t tmpfs films '%1' && touch '%1/film.mkv' && "
                                        "mount --move '%1' '%2'")
                             .arg(staging, folder)));
        QVERIFY(writeRelabelledTable(table, folder, fsType, source));
        QVERIFY(waitUntil([&] { return settings.folderOnline(); }));
        QCOMPARE(settings.remountURL(), remountUrl);
    }

    // A folder under an fstab mount point that is not mounted is offline from the start, as at
    // a start of the application while the share is away.
    void aFolderBelowAnUnmountedFstabEntryIsOffline()
    {
        const QString folder = m_dir.filePath(QStringLiteral("nas/Films"));
        QVERIFY(QDir().mkpath(folder));
        const QString fstab = m_dir.filePath(QStringLiteral("fstab"));
        QFile file(fstab);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("nas:/export %1 nfs noauto,user 0 0\n")
                       .arg(m_dir.filePath(QStringLiteral("nas")))
                       .toUtf8());
        file.close();
        MountVolumeLookupOptions options;
        options.fstabPath = fstab;
        QVERIFY(!MountVolumeLookup(options).isOnlineDirectory(folder));
        options.fstabPath = m_dir.filePath(QStringLiteral("no-fstab"));
        QVERIFY(MountVolumeLookup(options).isOnlineDirectory(folder));
    }
};

QTEST_GUILESS_MAIN(TestFolderMounts)
#include "tst_FolderMounts.moc"
