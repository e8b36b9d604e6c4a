#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/LoginWakeMonitor.h"
#include "platform/MountMonitor.h"
#include "platform/MountVolumeLookup.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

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
                QStringLiteral("for m in '%1/drive' '%1/staging'; do ! mountpoint -q \"$m\" || "
                               "umount \"$m\"; done")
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
};

QTEST_GUILESS_MAIN(TestFolderMounts)
#include "tst_FolderMounts.moc"
