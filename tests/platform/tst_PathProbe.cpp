/*
 * Checks how folders are probed with a stat that may never return. Some cases use the real stat on
 * temporary folders and a real tmpfs mount, the others put in a stat that blocks or changes its
 * answer. They go through MountVolumeLookup or straight to PathProbe, and check that a caller
 * waits no longer than the bound, that a hanging stat is not started twice, and that a late answer
 * still counts.
 */
#include "platform/MountTable.h"
#include "platform/MountVolumeLookup.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <condition_variable>
#include <mutex>

using namespace telvane;

namespace {

// A stat that hangs like one on a share whose server is gone, until the test lets it go.
struct HangingStat
{
    std::mutex mutex;
    std::condition_variable released;
    // Guarded by the mutex. It is never reset, so once the test lets go, later calls return at
    // once too.
    bool release = false;
    std::atomic<int> calls{0};

    PathStatus operator()(const QString&)
    {
        // Counted before blocking, so the test can see a stat that has started but not returned.
        ++calls;
        std::unique_lock lock(mutex);
        released.wait(lock, [this] { return release; });
        return PathStatus{true, true, std::nullopt};
    }
    void letGo()
    {
        {
            // Setting the flag under the mutex keeps a waiter from missing the wake-up between
            // testing the flag and going to sleep.
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
    }
};

} // namespace

class TestPathProbe : public QObject
{
    Q_OBJECT

private slots:
    void tellsDirectoriesFromTheRest()
    {
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("plain")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // The link points at the folder that contains it. It must count as a directory, so the
        // status has to be that of the target and not of the link.
        QVERIFY(QFile::link(dir.path(), dir.filePath(QStringLiteral("link"))));

        const MountVolumeLookup volumes;
        QVERIFY(volumes.isOnlineDirectory(dir.path()));
        QVERIFY(volumes.isOnlineDirectory(dir.filePath(QStringLiteral("link"))));
        QVERIFY(!volumes.isOnlineDirectory(file.fileName()));
        QVERIFY(!volumes.isOnlineDirectory(dir.filePath(QStringLiteral("missing"))));
        QVERIFY(!volumes.isOnlineDirectory(QString()));
    }

    void realStatReportsTheMountId()
    {
        const PathStatus status = statPath(QStringLiteral("/"));
        QVERIFY(status.exists && status.isDirectory);
        QVERIFY(status.mountId.has_value());
        QVERIFY(!statPath(QStringLiteral("/no/such/folder")).exists);
    }

    // The lookup trusts that the kernel's mount ID is the ID in mountinfo; a symlink into a mount
    // must name that mount, and the mount's own filesystem decides the URL.
    void kernelMountIdNamesTheMountInTheTable()
    {
        if (const QString reason = test::mountsUnavailableReason(); !reason.isEmpty())
            QSKIP(qPrintable(reason));
        QTemporaryDir dir;
        const QString point = dir.filePath(QStringLiteral("mnt"));
        QVERIFY(QDir().mkpath(point));
        QCOMPARE(test::runCommand(QStringLiteral("mount"),
                                  {QStringLiteral("-t"), QStringLiteral("tmpfs"),
                                   QStringLiteral("telvane-probe"), point}),
                 0);
        QVERIFY(QDir().mkpath(point + QStringLiteral("/Films")));
        QVERIFY(
            QFile::link(point + QStringLiteral("/Films"), dir.filePath(QStringLiteral("link"))));

        // The link itself lies on the filesystem of the temporary folder and only its target is on
        // the tmpfs, so the ID shows whether the stat followed the link.
        const PathStatus status = statPath(dir.filePath(QStringLiteral("link")));
        QVERIFY(status.isDirectory && status.mountId);
        const QList<MountEntry> table = readMountTable();
        const auto holder = std::find_if(table.begin(), table.end(), [&](const MountEntry& entry) {
            return entry.id == *status.mountId;
        });
        QVERIFY(holder != table.end());
        QCOMPARE(holder->mountPoint, point);
        QCOMPARE(holder->fsType, QStringLiteral("tmpfs"));
        // A tmpfs has no server to mount it from again, so there is no URL.
        QVERIFY(!MountVolumeLookup().remountUrl(dir.filePath(QStringLiteral("link"))));

        // Unmounted before the QTemporaryDir is destroyed, since a folder can't be removed while
        // something is mounted on it.
        QCOMPARE(test::runCommand(QStringLiteral("umount"), {point}), 0);
    }

    void hangingStatReadsOfflineWithinTheBound()
    {
        // Shared with the stat function below, which captures it by value: a stat still blocked
        // after the lookup is gone needs the mutex and the condition to stay alive.
        auto hanging = std::make_shared<HangingStat>();
        {
            QTemporaryDir dir;
            QFile mountinfo(dir.filePath(QStringLiteral("mountinfo")));
            QVERIFY(mountinfo.open(QIODevice::WriteOnly));
            mountinfo.write("20 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                            "21 20 0:40 / /mnt/gone rw - cifs //nas/tv rw\n");
            mountinfo.close();

            MountVolumeLookupOptions options;
            options.mountinfoPath = mountinfo.fileName();
            options.stat = [hanging](const QString& path) {
                return (*hanging)(path);
            };
            options.statBound = std::chrono::milliseconds(200);
            const MountVolumeLookup volumes(std::move(options));

            QElapsedTimer clock;
            clock.start();
            QVERIFY(!volumes.isOnlineDirectory(QStringLiteral("/mnt/gone")));
            QVERIFY(!volumes.isOnlineDirectory(QStringLiteral("/mnt/gone")));
            // Without the kernel's answer the mount point decides.
            QCOMPARE(volumes.remountUrl(QStringLiteral("/mnt/gone"))->toString(),
                     QStringLiteral("smb://nas/tv"));
            // The first check waits out the bound; the later ones find the same stat still
            // hanging past it and answer at once.
            QVERIFY2(clock.elapsed() >= 200 - 20 && clock.elapsed() < 500,
                     qPrintable(QString::number(clock.elapsed())));
            // The later checks joined the stat already under way. Starting one for each check
            // would pile up blocked calls on a dead share.
            QCOMPARE(hanging->calls.load(), 1);
        }
        // The probe is gone while its stats still hang; letting them end must be harmless.
        hanging->letGo();
        // Gives the released stat time to finish while the test is still running, so that a use of
        // destroyed state could show here.
        QTest::qWait(50);
    }

    void answerOfAStatThatEndsLateIsUsed()
    {
        auto hanging = std::make_shared<HangingStat>();
        PathProbe probe([hanging](const QString& path) { return (*hanging)(path); },
                        std::chrono::milliseconds(100));
        // No value means no answer within the bound, which is different from an answer that the
        // path doesn't exist.
        QVERIFY(!probe.probe(QStringLiteral("/mnt/slow")));
        hanging->letGo();
        std::optional<PathStatus> later;
        QVERIFY(telvane::test::waitUntil([&] {
            later = probe.probe(QStringLiteral("/mnt/slow"));
            return later.has_value();
        }));
        QVERIFY(later->isDirectory);
        // One call is the stat that hung; a second is allowed because a poll may start a fresh one
        // after the first has ended.
        QVERIFY(hanging->calls.load() <= 2);
    }

    // Once a stat has answered, the next check asks again: a folder can come back.
    void eachCheckAfterAnAnswerStatsAgain()
    {
        std::atomic<int> calls{0};
        PathProbe probe(
            [&calls](const QString&) {
                // Braced initialisers run from left to right, so the increment comes before the
                // second read: call 1 gives false for both flags, call 2 gives true for both.
                return PathStatus{++calls > 1, calls > 1, std::nullopt};
            },
            std::chrono::milliseconds(1000));
        // The answer is dereferenced without a check, which relies on this immediate stat ending
        // well within the one-second bound.
        QVERIFY(!probe.probe(QStringLiteral("/mnt/back"))->exists);
        QVERIFY(probe.probe(QStringLiteral("/mnt/back"))->isDirectory);
        QCOMPARE(calls.load(), 2);
    }
};

QTEST_GUILESS_MAIN(TestPathProbe)
#include "tst_PathProbe.moc"
