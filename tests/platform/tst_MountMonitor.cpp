#include "platform/MountMonitor.h"
#include "platform/MountVolumeLookup.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <sys/mount.h>
#include <thread>
#include <unistd.h>

using namespace telvane;
using namespace telvane::test;

class TestMountMonitor : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;

    // Runs a shell line while the event loop keeps turning.
    static bool runInBackground(const QString& line)
    {
        QProcess process;
        process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line});
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, 10000))
            return false;
        return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    }

    QString mountPoint(int n) { return m_dir.filePath(QStringLiteral("m%1").arg(n)); }

    // Mounts or unmounts the first five points 20 ms apart on a thread of its own while the event
    // loop turns. No process is started between them, so a loaded machine keeps the spacing.
    bool burst(bool mount)
    {
        std::atomic<bool> done = false;
        std::atomic<bool> ok = true;
        QList<QByteArray> points;
        for (int n = 0; n < 5; ++n)
            points << QFile::encodeName(mountPoint(n));
        std::thread worker([&] {
            for (const QByteArray& point : points) {
                const int result =
                    mount ? ::mount("telvane-burst", point.constData(), "tmpfs", 0, nullptr)
                          : ::umount(point.constData());
                if (result != 0)
                    ok = false;
                ::usleep(20000);
            }
            done = true;
        });
        waitUntil([&] { return done.load(); }, 10000);
        worker.join();
        return ok;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (int n = 0; n < 5; ++n)
            QVERIFY(QDir().mkpath(mountPoint(n)));
    }

    // A failed case must not leave its mounts to the next one.
    void cleanup()
    {
        if (!mountsUnavailableReason().isEmpty())
            return;
        for (int n = 0; n < 5; ++n)
            runShell(QStringLiteral("! mountpoint -q '%1' || umount '%1'").arg(mountPoint(n)));
    }

    void tmpfsMountAndUnmountAreReported()
    {
        if (const QString reason = mountsUnavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        MountMonitor monitor;
        QVERIFY(monitor.isWatching());
        QSignalSpy mounted(&monitor, &MountMonitor::didMount);
        QSignalSpy unmounted(&monitor, &MountMonitor::didUnmount);

        QVERIFY(runShell(QStringLiteral("mount -t tmpfs telvane-test '%1'").arg(mountPoint(0))));
        QVERIFY(waitUntil([&] { return mounted.count() == 1; }, 10000));
        QTest::qWait(300);
        QCOMPARE(mounted.count(), 1);
        QCOMPARE(unmounted.count(), 0);

        QVERIFY(runShell(QStringLiteral("umount '%1'").arg(mountPoint(0))));
        QVERIFY(waitUntil([&] { return unmounted.count() == 1; }, 10000));
        QTest::qWait(300);
        QCOMPARE(mounted.count(), 1);
        QCOMPARE(unmounted.count(), 1);
    }

    // The folder's status on a change reads the table as the monitor read it for that change;
    // while a change waits for its delay, the table is read afresh.
    void theLookupSharesTheMonitorsReading()
    {
        if (const QString reason = mountsUnavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        MountMonitor monitor;
        QVERIFY(monitor.isWatching());
        MountVolumeLookupOptions options;
        options.mountTable = [&monitor] {
            return monitor.mounts();
        };
        MountVolumeLookup lookup(std::move(options));
        const QString folder = mountPoint(1);
        QList<bool> seen;
        const auto record = [&] {
            seen << lookup.isOnlineDirectory(folder);
        };
        connect(&monitor, &MountMonitor::didMount, this, record);
        connect(&monitor, &MountMonitor::didUnmount, this, record);
        const auto mounted = [&] {
            const QList<MountEntry> table = monitor.mounts();
            return std::any_of(table.cbegin(), table.cend(),
                               [&](const MountEntry& entry) { return entry.mountPoint == folder; });
        };

        QVERIFY(runShell(QStringLiteral("mount -t tmpfs telvane-test '%1'").arg(folder)));
        QVERIFY(mounted());
        QVERIFY(waitUntil([&] { return seen.size() == 1; }, 10000));
        QCOMPARE(seen, QList<bool>{true});

        // The mount point left behind is not the folder.
        QVERIFY(runShell(QStringLiteral("umount '%1'").arg(folder)));
        QVERIFY(!mounted());
        QVERIFY(waitUntil([&] { return seen.size() == 2; }, 10000));
        QCOMPARE(seen, (QList<bool>{true, false}));
        QVERIFY(!mounted());
    }

    // The mounts of a burst come 20 ms apart while the event loop runs, as a drive with several
    // partitions would; each would be its own report without the delay.
    void burstIsCoalesced()
    {
        if (const QString reason = mountsUnavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        MountMonitor monitor;
        QSignalSpy mounted(&monitor, &MountMonitor::didMount);
        QSignalSpy unmounted(&monitor, &MountMonitor::didUnmount);

        QVERIFY(burst(true));
        QTest::qWait(500);
        QVERIFY(mounted.count() >= 1);
        // One report, two when the burst straddles the end of the delay.
        QVERIFY2(mounted.count() <= 2, qPrintable(QString::number(mounted.count())));
        QCOMPARE(unmounted.count(), 0);

        QVERIFY(burst(false));
        QTest::qWait(500);
        QVERIFY(unmounted.count() >= 1);
        QVERIFY2(unmounted.count() <= 2, qPrintable(QString::number(unmounted.count())));
    }

    void aReusedMountIdIsStillANewMount()
    {
        const MountEntry root{20, 1, 8, 1, "/", "/", "ext4", "/dev/sda1", "rw", false, false};
        const MountEntry usb{30,     20,          8,    17,    "/",  "/media/usb",
                             "vfat", "/dev/sdb1", "rw", false, false};
        MountEntry share = usb;
        share.mountPoint = QStringLiteral("/mnt/share");
        share.fsType = QStringLiteral("cifs");
        share.source = QStringLiteral("//nas/tv");

        const MountChanges same = compareMounts({root, usb}, {usb, root});
        QCOMPARE(same.added, 0);
        QCOMPARE(same.removed, 0);
        const MountChanges swapped = compareMounts({root, usb}, {root, share});
        QCOMPARE(swapped.added, 1);
        QCOMPARE(swapped.removed, 1);
    }
};

QTEST_GUILESS_MAIN(TestMountMonitor)
#include "tst_MountMonitor.moc"
