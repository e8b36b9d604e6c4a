// What the supervisor follows by itself: the video folder coming back makes a running server
// rescan its library; the settings' values at construction cause nothing.
#include "supervision/Harness.h"

#include <QTcpServer>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

// Checks that a video folder coming back makes a running server rescan its library, and that
// nothing happens in other states. setFolder() changes the pretended volume and lets the settings
// notice it; the effect is then read from the requests the fixture server recorded and from the
// log. The tests that expect nothing wait a short while first, so that a late request would still
// be caught. This constant is the tail of the log line, from the end of its time stamp on.
const QByteArray kRescanLine = "] ── video folder is back: rescanning\n";

// The order matters: the volume is changed first, because refreshFolderStatus() looks at it. The
// last check proves that the settings took the change in, so a test that expects no rescan cannot
// pass just because nothing was noticed.
void setFolder(Harness& world, bool online)
{
    if (online)
        world.volumes.online.insert(world.media.path());
    else
        world.volumes.online.remove(world.media.path());
    world.settings->refreshFolderStatus();
    QCOMPARE(world.settings->folderOnline(), online);
}

QList<QJsonObject> scans(const Harness& world)
{
    QList<QJsonObject> found;
    // Leaves out the health checks, which come at times the tests do not control. Any other
    // address counts, so a rescan sent to the wrong place shows up too.
    for (const QJsonObject& request : world.fixtureEvents(QStringLiteral("request")))
        if (request.value(QStringLiteral("url")).toString() != QStringLiteral("/api/auth/verify"))
            found << request;
    return found;
}

} // namespace

class TestReactions : public QObject
{
    Q_OBJECT

private slots:
    void folderBackWhileRunning()
    {
        Harness world;
        FixtureMode fixture("healthy");
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));

        // Going offline changes nothing here: the server keeps running.
        setFolder(world, false);
        QTest::qWait(100);
        QCOMPARE(world.manager->status(), ServerManager::Status::running());
        QVERIFY(scans(world).isEmpty());

        setFolder(world, true);
        QVERIFY(waitUntil([&] { return !scans(world).isEmpty(); }));
        // Online again while already online: no second rescan.
        setFolder(world, true);
        // Time for a second request to arrive, since the count below would otherwise be taken too
        // early to prove anything.
        QTest::qWait(300);
        const QList<QJsonObject> requests = scans(world);
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
        QCOMPARE(requests[0].value(QStringLiteral("url")).toString(),
                 QStringLiteral("/api/library/scan"));
        QCOMPARE(requests[0].value(QStringLiteral("body")).toString(), QStringLiteral("{}"));
        QCOMPARE(requests[0].value(QStringLiteral("contentType")).toString(),
                 QStringLiteral("application/json"));
        QCOMPARE(world.logText().count(kRescanLine), 1);

        // Every return is a rescan of its own.
        setFolder(world, false);
        // No wait between going and coming back: the two changes must not cancel each other out.
        setFolder(world, true);
        QVERIFY(waitUntil([&] { return scans(world).size() == 2; }));
        QCOMPARE(world.logText().count(kRescanLine), 2);
    }

    void noRescanUnlessRunning_data()
    {
        QTest::addColumn<QString>("state");
        QTest::newRow("stopped") << "stopped";
        QTest::newRow("starting") << "starting";
        QTest::newRow("failed, restart pending") << "failed";
        QTest::newRow("failed, gave up") << "gave up";
    }
    void noRescanUnlessRunning()
    {
        QFETCH(QString, state);
        ServerTimings timings = Harness::fastTimings();
        // Three health attempts make the "gave up" case fail soon, while 60 leave the "starting"
        // case room to stay in that state.
        timings.healthAttempts = state == QStringLiteral("gave up") ? 3 : 60;
        // With 10 s before a restart, the failed server is still waiting for it when the test
        // ends.
        timings.restartDelayStepMs = 10000;
        Harness world(timings);
        // Lives outside the branches, so that the chosen mode lasts until the end of the test.
        std::unique_ptr<FixtureMode> fixture;
        // Stands in for a server on the port when none runs, to catch any request.
        QTcpServer catcher;
        int connections = 0;
        connect(&catcher, &QTcpServer::newConnection, this, [&] { ++connections; });

        if (state == QStringLiteral("stopped")) {
            // Has run once, and was stopped.
            fixture = std::make_unique<FixtureMode>("healthy");
            world.manager->start(true);
            QVERIFY(world.waitForStatus(Kind::running));
            world.manager->stop();
            QVERIFY(world.waitForStatus(Kind::stopped));
        } else if (state == QStringLiteral("starting")) {
            fixture = std::make_unique<FixtureMode>(QList<QPair<QByteArray, QByteArray>>{
                {"FIXTURE_MODE", "healthy"}, {"FIXTURE_OK_AFTER", "1000"}});
            world.manager->start(true);
            // A first request shows that the fixture is up and able to record a rescan, while the
            // manager still counts it as starting.
            QVERIFY(waitUntil(
                [&] { return !world.fixtureEvents(QStringLiteral("request")).isEmpty(); }));
            QCOMPARE(world.manager->status().kind(), Kind::starting);
        } else if (state == QStringLiteral("failed")) {
            fixture = std::make_unique<FixtureMode>(QList<QPair<QByteArray, QByteArray>>{
                {"FIXTURE_MODE", "healthy"}, {"FIXTURE_CRASH_MS", "100"}});
            world.manager->start(true);
            // The server has to be seen running first, so that the failure is a crash after a good
            // start.
            QVERIFY(world.waitForStatus(Kind::running));
            QVERIFY(world.waitForStatus(Kind::failed));
        } else {
            fixture = std::make_unique<FixtureMode>(QList<QPair<QByteArray, QByteArray>>{
                {"FIXTURE_MODE", "status"}, {"FIXTURE_STATUS", "401"}});
            world.manager->start(true);
            QVERIFY(world.waitForStatus(Kind::failed));
        }
        const Kind kind = world.manager->status().kind();
        // While starting, the fixture itself holds the port and records what arrives. In the other
        // states the catcher takes its place, and listen() is tried until the port is free.
        if (state != QStringLiteral("starting")) {
            // No child holds the port any more once its exit was handled.
            QVERIFY(waitUntil([&] {
                return catcher.listen(QHostAddress::LocalHost, quint16(world.settings->port()));
            }));
        }

        setFolder(world, false);
        setFolder(world, true);
        QTest::qWait(300);
        // Four views of the same nothing: the state is unchanged, no fixture got a request, no
        // connection was even opened, and the log has no rescan line.
        QCOMPARE(world.manager->status().kind(), kind);
        QVERIFY(scans(world).isEmpty());
        QCOMPARE(connections, 0);
        QCOMPARE(world.logText().count(kRescanLine), 0);
    }

    // The values current when the manager is made are no changes.
    void nothingAtConstruction()
    {
        Harness world;
        QTest::qWait(100);
        // The wait above lets queued signals run, so an effect put off to the event loop would
        // show here as well.
        QVERIFY(world.sleep.requests.isEmpty());
        QVERIFY(world.logText().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestReactions)
#include "tst_Reactions.moc"
