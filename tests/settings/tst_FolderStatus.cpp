// The video folder's status and reconnection, with a fake volume table and workspace.
#include "platform/WorkspaceNotifications.h"
#include "settings/AppSettings.h"
#include "settings/SettingsFakes.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <qcorotask.h>

using namespace telvane;
using namespace telvane::test;

namespace {

// Drives AppSettings through a folder going offline, coming back and being reconnected, with fakes
// in place of volumes and workspace. A test sets which folders are online, then calls the model or
// emits a notification, and reads the outcome from the model, the fakes' counters and the stored
// preference. The fakes are shared by the slots, so init() resets volumes and workspace before
// each one. Most reconnect tests start from makeWithDroppedShare(), which leaves an offline folder
// with a known address and a check count of zero.
const QString kShareFolder = QStringLiteral("/mnt/nas/Films");
const QUrl kShare(QStringLiteral("smb://nas/Films"));

} // namespace

class TestFolderStatus : public QObject
{
    Q_OBJECT

    std::unique_ptr<SettingsHome> m_home;
    // The models hold pointers to these three members. init() assigns new values in place, so the
    // addresses stay valid, and the assignment also drops an onCheck hook left by the test before.
    FakeVolumes m_volumes;
    FakeWorkspace m_workspace;
    WorkspaceNotifications m_notifications;

    // The short default interval keeps a reconnect that runs to its end quick: thirty checks 5 ms
    // apart take about 150 ms.
    std::unique_ptr<AppSettings> make(int intervalMs = 5)
    {
        SettingsPlatform platform;
        platform.volumes = &m_volumes;
        platform.workspace = &m_workspace;
        platform.notifications = &m_notifications;
        platform.reconnectIntervalMs = intervalMs;
        return std::make_unique<AppSettings>(platform);
    }

    // A model whose folder lives on a share that was seen once and has since dropped.
    std::unique_ptr<AppSettings> makeWithDroppedShare(int intervalMs = 5)
    {
        // The share must be online while the folder is set, since that is when the model can learn
        // its address. Only then does it drop, and the refresh makes the model notice.
        m_volumes.online = {kShareFolder};
        m_volumes.remount = {{kShareFolder, kShare}};
        auto settings = make(intervalMs);
        settings->setMediaRoot(kShareFolder);
        m_volumes.online.clear();
        settings->refreshFolderStatus();
        // The checks made during this set-up are forgotten, so tests can name exact counts and
        // onCheck hooks can rely on check 1 being the first one after it.
        m_volumes.checks = 0;
        return settings;
    }

private slots:
    void init()
    {
        m_home = std::make_unique<SettingsHome>();
        m_volumes = FakeVolumes();
        m_workspace = FakeWorkspace();
    }
    void cleanup() { m_home.reset(); }

    void remountURLIsRememberedUntilSeenOnALocalDrive()
    {
        {
            // The inner scope ends the first model, so the second one below can know the address
            // only from the stored preference.
            const auto settings = makeWithDroppedShare();
            QVERIFY(!settings->folderOnline());
            QCOMPARE(settings->remountURL(), kShare);
        }
        QCOMPARE(m_home->preference("tl_remountURL").toString(), kShare.toString());

        // At the next start the share is still away: the address is known.
        const auto settings = make();
        QVERIFY(!settings->folderOnline());
        QCOMPARE(settings->remountURL(), kShare);

        // The folder moves to a local drive.
        m_volumes.online = {QStringLiteral("/media/usb/Films")};
        // The new folder is online and has no entry in remount, which marks it as local: the
        // address goes from the model and from the preference.
        settings->setMediaRoot(QStringLiteral("/media/usb/Films"));
        QVERIFY(settings->folderOnline());
        QCOMPARE(settings->remountURL(), std::nullopt);
        QVERIFY(!m_home->preference("tl_remountURL").isValid());
    }

    void noFolderIsOfflineAndKeepsTheAddress()
    {
        const auto settings = makeWithDroppedShare();
        QSignalSpy online(settings.get(), &AppSettings::folderOnlineChanged);
        // Having no folder is not the same as seeing it on a local drive, so the address survives.
        settings->setMediaRoot(std::nullopt);
        QVERIFY(!settings->folderOnline());
        QCOMPARE(settings->remountURL(), kShare);
        settings->refreshFolderStatus();
        // Offline it was and offline it stays: nothing to publish.
        QCOMPARE(online.count(), 0);
    }

    void onlineIsPublishedOnlyWhenItChanges()
    {
        const auto settings = makeWithDroppedShare();
        QSignalSpy online(settings.get(), &AppSettings::folderOnlineChanged);
        m_volumes.online = {kShareFolder};
        settings->refreshFolderStatus();
        settings->refreshFolderStatus();
        // A mount notification makes the model check as well, so three checks find the folder
        // online and one signal comes out.
        emit m_notifications.didMount();
        QVERIFY(settings->folderOnline());
        QCOMPARE(online.count(), 1);
        m_volumes.online.clear();
        settings->refreshFolderStatus();
        settings->refreshFolderStatus();
        QVERIFY(!settings->folderOnline());
        QCOMPARE(online.count(), 2);
    }

    void reconnectWithTheFolderOnlineOpensNothing()
    {
        m_volumes.online = {kShareFolder};
        m_volumes.remount = {{kShareFolder, kShare}};
        const auto settings = make();
        settings->setMediaRoot(kShareFolder);
        QVERIFY(QCoro::waitFor(settings->reconnectVideoFolder()));
        QVERIFY(m_workspace.remounts.isEmpty());
    }

    void reconnectWithoutAddressGivesUpAtOnce()
    {
        const auto settings = make();
        settings->setMediaRoot(QStringLiteral("/media/usb/Films")); // a drive, unplugged
        // Setting the folder may check it too; from here only the reconnect's own check counts.
        m_volumes.checks = 0;
        QVERIFY(!QCoro::waitFor(settings->reconnectVideoFolder()));
        QVERIFY(m_workspace.remounts.isEmpty());
        QCOMPARE(m_volumes.checks, 1);
    }

    void reconnectGivesUpAfterThirtyChecks()
    {
        const auto settings = makeWithDroppedShare();
        QVERIFY(!QCoro::waitFor(settings->reconnectVideoFolder()));
        QCOMPARE(m_workspace.remounts, QList<QUrl>{kShare});
        // One check comes before the address is opened, then thirty follow while waiting for the
        // mount.
        QCOMPARE(m_volumes.checks, 1 + 30);
        QCOMPARE(settings->remountURL(), kShare);
    }

    void reconnectEndsWhenTheShareMounts()
    {
        // The real one-second interval: the share is back at the second check.
        const auto settings = makeWithDroppedShare(1000);
        // The hook runs before the fake answers, so check 3 itself already finds the share: check
        // 1 precedes the opening, checks 2 and 3 follow one interval apart.
        m_volumes.onCheck = [this](int check) {
            if (check == 3)
                m_volumes.online = {kShareFolder};
        };
        QElapsedTimer clock;
        clock.start();
        QVERIFY(QCoro::waitFor(settings->reconnectVideoFolder()));
        // Two intervals make 2000 ms; the 100 ms less leaves room for timers that fire a little
        // early.
        QVERIFY2(clock.elapsed() >= 1900, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(m_volumes.checks, 3);
        QCOMPARE(m_workspace.remounts.size(), 1);
        QVERIFY(settings->folderOnline());
    }

    void aSecondReconnectJoinsTheOneUnderWay()
    {
        const auto settings = makeWithDroppedShare(20);
        m_volumes.onCheck = [this](int check) {
            if (check == 5)
                m_volumes.online = {kShareFolder};
        };
        // Check 1 comes with the call and the later ones are 20 ms apart, so after the 30 ms wait
        // this reconnect is still short of check 5.
        QCoro::Task<bool> first = settings->reconnectVideoFolder();
        QTest::qWait(30);
        // The menu, then a wake, while the first one waits.
        QCoro::Task<bool> second = settings->reconnectVideoFolder();
        emit m_notifications.didWake();
        QVERIFY(QCoro::waitFor(std::move(second)));
        QVERIFY(QCoro::waitFor(std::move(first)));
        QCOMPARE(m_workspace.remounts, QList<QUrl>{kShare});

        // Once it has ended, the next request is a reconnect of its own.
        m_volumes.online.clear();
        settings->refreshFolderStatus();
        m_volumes.onCheck = {};
        QVERIFY(!QCoro::waitFor(settings->reconnectVideoFolder()));
        QCOMPARE(m_workspace.remounts.size(), 2);
    }

    void aJoinedReconnectEndsWithTheModel()
    {
        auto settings = makeWithDroppedShare(20);
        QCoro::Task<bool> first = settings->reconnectVideoFolder();
        QCoro::Task<bool> second = settings->reconnectVideoFolder();
        QTest::qWait(50);
        // At 50 ms the reconnect is well short of its thirty checks of 20 ms, so both callers are
        // still waiting when the model goes. Each must get false rather than wait for ever.
        settings.reset();
        QVERIFY(!QCoro::waitFor(std::move(second)));
        QVERIFY(!QCoro::waitFor(std::move(first)));
        QCOMPARE(m_workspace.remounts.size(), 1);
    }

    void modelGoneDuringReconnectEndsIt()
    {
        auto settings = makeWithDroppedShare(20);
        QCoro::Task<bool> task = settings->reconnectVideoFolder();
        QTest::qWait(50);
        settings.reset();
        const int checksAtReset = m_volumes.checks;
        QVERIFY(!QCoro::waitFor(std::move(task)));
        // An equal count shows that no check ran after the model was destroyed.
        QCOMPARE(m_volumes.checks, checksAtReset);
    }

    void wakeWithTheFolderOfflineStartsOneReconnect()
    {
        const auto settings = makeWithDroppedShare();
        emit m_notifications.didMount();
        emit m_notifications.didUnmount();
        // Ten intervals would be enough for a reconnect wrongly started by the mount or unmount to
        // show.
        QTest::qWait(50);
        QVERIFY(m_workspace.remounts.isEmpty());

        emit m_notifications.didWake();
        QCOMPARE(m_workspace.remounts, QList<QUrl>{kShare});
        // Mount and unmount check once each; the wake checks, then its one reconnect checks
        // 1 + 30 times and gives up, with no second reconnect after it.
        QVERIFY(waitUntil([this] { return m_volumes.checks >= 2 + 1 + 1 + 30; }));
        // Reaching 34 checks is not enough: twenty more intervals would reveal a 35th.
        QTest::qWait(100);
        QCOMPARE(m_volumes.checks, 2 + 1 + 1 + 30);
        QCOMPARE(m_workspace.remounts.size(), 1);
    }

    void mountOutsideTheAppBringsTheFolderBack()
    {
        const auto settings = makeWithDroppedShare();
        m_volumes.online = {kShareFolder};
        emit m_notifications.didMount();
        QVERIFY(settings->folderOnline());
        // The mount has already put the folder online, so the wake finds nothing to reconnect.
        emit m_notifications.didWake();
        QVERIFY(m_workspace.remounts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestFolderStatus)
#include "tst_FolderStatus.moc"
