// GVfs shares come and go as folders inside the one GVfs mount, which the mount table never
// shows changing: the file manager's mounts reach the folder status all the same.
#include "platform/GvfsMonitor.h"
#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/MountVolumeLookup.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"
#include "support/DBusMock.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

const QString kDaemon = QStringLiteral("org.gtk.vfs.Daemon");
const QString kTracker = QStringLiteral("/org/gtk/vfs/mounttracker");
const QString kInterface = QStringLiteral("org.gtk.vfs.MountTracker");

QString gvfsRoot()
{
    return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/gvfs");
}

} // namespace

class TestGvfsShares : public QObject
{
    Q_OBJECT

    std::unique_ptr<DBusMock> m_tracker;

private slots:
    void init()
    {
        QDir(gvfsRoot()).removeRecursively();
        QVERIFY(QDir().mkpath(gvfsRoot()));
        m_tracker = DBusMock::startObject(DBusMock::Bus::Session, kDaemon, kTracker, kInterface);
        QVERIFY(m_tracker);
    }
    void cleanup() { m_tracker.reset(); }

    // The application follows the kernel's mounts at once and the desktop's services once its
    // icon is up; either way the shares reach the folder status.
    void aShareDroppedAndMountedInTheFileManagerMovesTheFolderStatus_data()
    {
        QTest::addColumn<bool>("servicesLater");
        QTest::newRow("followed from the start") << false;
        QTest::newRow("services followed after the mounts") << true;
    }
    void aShareDroppedAndMountedInTheFileManagerMovesTheFolderStatus()
    {
        QFETCH(bool, servicesLater);
        const QString share = gvfsRoot() + QStringLiteral("/smb-share:server=nas,share=films");
        const QString folder = share + QStringLiteral("/Films");
        QVERIFY(QDir().mkpath(folder));

        SettingsHome home;
        FakeLoginItem loginItem;
        FakeWorkspace workspace;
        MountVolumeLookup volumes;
        auto notifications = servicesLater ? LinuxWorkspaceNotifications::followingMountsFirst()
                                           : std::make_unique<LinuxWorkspaceNotifications>();
        SettingsPlatform platform;
        platform.loginItem = &loginItem;
        platform.volumes = &volumes;
        platform.workspace = &workspace;
        platform.notifications = notifications.get();
        AppSettings settings(platform);
        settings.setMediaRoot(folder);
        QVERIFY(settings.folderOnline());
        const std::optional<QUrl> address(QUrl(QStringLiteral("smb://nas/films")));
        QCOMPARE(settings.remountURL(), address);
        if (servicesLater)
            notifications->followDesktopServices();

        // As GVfs does it: the share's folder goes, and the tracker says so.
        QVERIFY(QDir(share).removeRecursively());
        QVERIFY(m_tracker->emitSignal(kTracker, kInterface, QStringLiteral("Unmounted"), {}, {}));
        QVERIFY(waitUntil([&] { return !settings.folderOnline(); }));
        QCOMPARE(settings.remountURL(), address);

        QVERIFY(QDir().mkpath(folder));
        QVERIFY(m_tracker->emitSignal(kTracker, kInterface, QStringLiteral("Mounted"), {}, {}));
        QVERIFY(waitUntil([&] { return settings.folderOnline(); }));
        QVERIFY(workspace.remounts.isEmpty());
    }

    // Either sign is enough: the tracker's signal (its folder may change a moment later), or the
    // folder changing while no tracker is heard.
    void eitherSignTellsOfAMountAndAnUnmount_data()
    {
        QTest::addColumn<bool>("bySignal");
        QTest::newRow("tracker signal") << true;
        QTest::newRow("folder change") << false;
    }
    void eitherSignTellsOfAMountAndAnUnmount()
    {
        QFETCH(bool, bySignal);
        const QString share = gvfsRoot() + QStringLiteral("/sftp:host=box,user=me");
        // The GVfs side alone: the machine's own mount table may change meanwhile.
        GvfsMonitor monitor;
        QSignalSpy mounted(&monitor, &GvfsMonitor::didMount);
        QSignalSpy unmounted(&monitor, &GvfsMonitor::didUnmount);

        if (bySignal)
            QVERIFY(m_tracker->emitSignal(kTracker, kInterface, QStringLiteral("Mounted"), {}, {}));
        else
            QVERIFY(QDir().mkpath(share));
        QVERIFY(waitUntil([&] { return mounted.size() == 1; }));
        QTest::qWait(300);
        QCOMPARE(mounted.size(), 1);
        QCOMPARE(unmounted.size(), 0);

        if (bySignal)
            QVERIFY(
                m_tracker->emitSignal(kTracker, kInterface, QStringLiteral("Unmounted"), {}, {}));
        else
            QVERIFY(QDir(share).removeRecursively());
        QVERIFY(waitUntil([&] { return unmounted.size() == 1; }));
        QCOMPARE(mounted.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestGvfsShares)
#include "tst_GvfsShares.moc"
