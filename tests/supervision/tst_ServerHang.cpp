// A server that stops answering after it was up, against real fixture servers: the real node
// child is stopped with SIGSTOP, as a hung server would be.
#include "supervision/Harness.h"

#include <QElapsedTimer>
#include <QTest>
#include <csignal>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

qint64 launchedPid(const Harness& world, int index)
{
    const QList<QJsonObject> launches = world.fixtureEvents(QStringLiteral("launch"));
    return launches.size() > index
               ? qint64(launches.at(index).value(QStringLiteral("pid")).toDouble())
               : 0;
}

} // namespace

class TestServerHang : public QObject
{
    Q_OBJECT

private slots:
    void aStoppedServerCountsAsACrashAtTheRealIntervals()
    {
        // The application's own intervals: a check every 15 s, 5 s for each answer, three
        // missed in a row. Only the delay before the restart is shortened.
        ServerTimings timings;
        timings.restartDelayStepMs = 100;
        Harness world(timings);
        FixtureMode fixture("healthy");
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running, 8000));
        const qint64 pid = launchedPid(world, 0);
        QVERIFY(pid > 0);
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);

        // Checks at 15, 30 and 45 s, the last given up at 50 s; until then it is on the air.
        QVERIFY(waitUntil([&] { return world.logText().contains("── server stopped answering"); },
                          60000));
        const qint64 noticed = clock.elapsed();
        QVERIFY2(noticed >= 44000 && noticed < 53000, qPrintable(QString::number(noticed)));
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);

        // The crash path: the hung child is killed, the exit is logged, a new server starts.
        QVERIFY(waitUntil([&] { return !processExists(pid); }, 5000));
        QVERIFY(waitUntil(
            [&] { return world.logText().contains("] ── server exited with code 9\n"); }));
        QVERIFY(waitUntil([&] { return world.fixtureEvents(QStringLiteral("launch")).size() == 2; },
                          5000));
        QVERIFY(world.waitForStatus(Kind::running, 8000));
        const QByteArray log = world.logText();
        QVERIFY(log.indexOf("── server stopped answering") < log.indexOf("── server exited"));
    }

    void restartsAfterTheCrashDelayLikeAnyCrash()
    {
        ServerTimings timings = Harness::fastTimings();
        timings.watchIntervalMs = 150;
        timings.watchTimeoutMs = 100;
        timings.restartDelayStepMs = 300;
        Harness world(timings);
        FixtureMode fixture("healthy");
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QCOMPARE(::kill(pid_t(launchedPid(world, 0)), SIGSTOP), 0);
        QVERIFY(world.waitForStatus(Kind::failed));
        QCOMPARE(world.manager->status().message(),
                 QStringLiteral("Server stopped unexpectedly. Restarting in 2s…"));
        QVERIFY(world.manager->restartPending());
        // The answer of the new server resets the count, as after any crash.
        QVERIFY(world.waitForStatus(Kind::running));
        QCOMPARE(::kill(pid_t(launchedPid(world, 1)), SIGSTOP), 0);
        QVERIFY(world.waitForStatus(Kind::failed));
        QCOMPARE(world.manager->status().message(),
                 QStringLiteral("Server stopped unexpectedly. Restarting in 2s…"));
        world.manager->stop();
        QCOMPARE(world.manager->status(), ServerManager::Status::stopped());
    }

    void missesBelowTheLimitChangeNothing()
    {
        ServerTimings timings = Harness::fastTimings();
        timings.watchIntervalMs = 150;
        timings.watchTimeoutMs = 100;
        Harness world(timings);
        // The first answer makes it run; the next two checks get none, then it answers again.
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_HANG_REQUESTS", "2,3,5,6"}});
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QVERIFY(
            waitUntil([&] { return world.fixtureEvents(QStringLiteral("request")).size() >= 9; }));
        QCOMPARE(world.manager->status(), ServerManager::Status::running());
        QVERIFY(!world.logText().contains("stopped answering"));
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
    }

    void aStopDuringAnUnansweredCheckStartsNothing()
    {
        ServerTimings timings = Harness::fastTimings();
        timings.watchIntervalMs = 150;
        timings.watchTimeoutMs = 300;
        timings.watchMisses = 1;
        Harness world(timings);
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_HANG_REQUESTS", "2"}});
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QVERIFY(
            waitUntil([&] { return world.fixtureEvents(QStringLiteral("request")).size() >= 2; }));
        world.manager->stop();
        QVERIFY(world.waitForStatus(Kind::stopped));
        QTest::qWait(600);
        QCOMPARE(world.manager->status(), ServerManager::Status::stopped());
        QVERIFY(!world.logText().contains("stopped answering"));
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestServerHang)
#include "tst_ServerHang.moc"
