#include "library/FakeStatsServer.h"
#include "library/HomeStatsLoop.h"
#include "support/TestEnvironment.h"

#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

const QString setup = QStringLiteral("/api/setup");
const QString webChannels = QStringLiteral("/api/channels?source=remote");
const QByteArray converting =
    R"({"library":{"total":3},"channels":[{},{}],"convert":{"active":1,"batch":{"progress":0.5,"finished":1,"total":2}}})";
const QByteArray idle = R"({"library":{"total":3},"channels":[{},{}],"convert":{"active":0}})";

// The models as the loop reads them, changed by the test.
struct World
{
    bool running = true;
    bool folder = true;
    bool web = false;
    QUrl url;
    QByteArray token;

    HomeStatsSource source()
    {
        return {[this] { return running; }, [this] { return url; }, [this] { return folder; },
                [this] { return web; },
                [this] {
                    return token;
                }};
    }
};

} // namespace

class HomeStatsLoopTest : public QObject
{
    Q_OBJECT

    QNetworkAccessManager m_network;

private slots:
    void initTestCase()
    {
        m_network.setProxy(QNetworkProxy::NoProxy);
        QCOMPARE(installCatalogues(), QStringLiteral("en"));
    }

    // A batch converting: the next turn comes 2 s after the last, with the real interval.
    void convertingPacesAtTwoSeconds()
    {
        FakeStatsServer server;
        server.answer(setup, converting);
        World world;
        world.url = server.url();
        HomeStatsLoop loop(world.source(), &m_network);
        loop.start();
        QVERIFY(waitUntil([&] { return server.requestsFor(setup).size() >= 3; }, 7000));
        const QList<FakeStatsServer::Request> turns = server.requestsFor(setup);
        for (int i = 1; i < 3; ++i) {
            const qint64 gap = turns[i].atMs - turns[i - 1].atMs;
            qInfo() << "turn" << i << "came" << gap << "ms after the one before";
            QVERIFY2(gap >= 1990 && gap < 2600, qPrintable(QString::number(gap)));
        }
        QCOMPARE(loop.stats().folderStats, QStringLiteral("3 videos · 2 channels"));
        QVERIFY(loop.stats().converting.has_value());
        QCOMPARE(loop.stats().converting->percent, 50);
    }

    // Without a batch the loop waits its idle pace; a batch that starts brings the fast pace.
    void idlePaceUntilABatchRuns()
    {
        FakeStatsServer server;
        server.answer(setup, idle);
        World world;
        world.url = server.url();
        HomeStatsLoop loop(world.source(), &m_network, {100, 600, 60000});
        loop.start();
        QVERIFY(waitUntil([&] { return server.requestsFor(setup).size() >= 2; }, 3000));
        QList<FakeStatsServer::Request> turns = server.requestsFor(setup);
        QVERIFY(turns[1].atMs - turns[0].atMs >= 590);
        server.answer(setup, converting);
        const int before = turns.size();
        QVERIFY(waitUntil([&] { return server.requestsFor(setup).size() >= before + 4; }, 3000));
        turns = server.requestsFor(setup);
        QVERIFY2(turns.last().atMs - turns[turns.size() - 2].atMs < 400,
                 "a converting batch did not bring the fast pace");
    }

    // A load after a first full one: the folder's request first, then the web library's, one
    // after the other and only for the sources that are set. A failing web request keeps the
    // last count; a failing folder request, like an absent folder, drops the rows and keeps the
    // folder's line as it was.
    void aLoadAsksForWhatIsSetAndKeepsWhatItShould_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::addColumn<bool>("setupAnswers");
        QTest::addColumn<bool>("webAnswers");
        QTest::addColumn<QStringList>("asked");
        QTest::addColumn<QString>("folderStats");
        QTest::addColumn<QString>("webStats");
        QTest::addColumn<bool>("rows");

        const QString before = QStringLiteral("3 videos · 2 channels");
        const QString after = QStringLiteral("1 video · 1 channel");
        QTest::newRow("both answer") << true << true << true << QStringList{setup, webChannels}
                                     << after << "1 channel" << true;
        QTest::newRow("no folder")
            << false << true << true << QStringList{webChannels} << before << "1 channel" << false;
        QTest::newRow("folder request fails")
            << true << false << true << QStringList{setup, webChannels} << before << "1 channel"
            << false;
        QTest::newRow("web request fails")
            << true << true << false << QStringList{setup, webChannels} << after << "3 channels"
            << true;
        QTest::newRow("both fail") << true << false << false << QStringList{setup, webChannels}
                                   << before << "3 channels" << false;
    }
    void aLoadAsksForWhatIsSetAndKeepsWhatItShould()
    {
        QFETCH(bool, folder);
        QFETCH(bool, setupAnswers);
        QFETCH(bool, webAnswers);
        QFETCH(QStringList, asked);
        QFETCH(QString, folderStats);
        QFETCH(QString, webStats);
        QFETCH(bool, rows);

        FakeStatsServer server;
        server.answer(setup, converting);
        server.answer(webChannels, R"({"channels":[{},{},{}]})");
        World world;
        world.url = server.url();
        world.web = true;
        HomeStatsLoop loop(world.source(), &m_network, {60000, 60000, 60000});
        loop.start();
        QVERIFY(waitUntil([&] { return loop.stats().webStats.has_value(); }));
        QCOMPARE(server.requests.size(), 2);
        QCOMPARE(server.requests[0].target, setup);
        QCOMPARE(server.requests[1].target, webChannels);

        world.folder = folder;
        if (setupAnswers)
            server.answer(
                setup,
                R"({"library":{"total":1},"channels":[{}],)"
                R"("convert":{"active":1,"batch":{"progress":0.25,"finished":0,"total":1}}})");
        else
            server.refuse(setup);
        if (webAnswers)
            server.answer(webChannels, R"({"channels":[{}]})");
        else
            server.refuse(webChannels);
        bool done = false;
        loop.loadStats([&] { done = true; });
        QVERIFY(waitUntil([&] { return done; }));
        // The network layer sends a request again once when its connection is closed unanswered.
        QStringList targets;
        for (qsizetype i = 2; i < server.requests.size(); ++i)
            if (targets.isEmpty() || targets.last() != server.requests[i].target)
                targets << server.requests[i].target;
        QCOMPARE(targets, asked);
        QCOMPARE(loop.stats().folderStats, folderStats);
        QCOMPARE(loop.stats().webStats, webStats);
        QCOMPARE(loop.stats().converting.has_value(), rows);
    }

    // The loop's identity is "running": a change starts a new turn at once, not at the pace.
    void restartsWhenRunningChanges()
    {
        FakeStatsServer server;
        server.answer(setup, idle);
        World world;
        world.url = server.url();
        HomeStatsLoop loop(world.source(), &m_network, {60000, 60000, 60000});
        loop.start();
        QVERIFY(waitUntil([&] { return loop.stats().folderStats.has_value(); }));

        world.running = false;
        loop.followStatus();
        QVERIFY(waitUntil([&] { return !loop.stats().folderStats; }, 1000));
        QCOMPARE(server.requests.size(), 1);

        // The same identity again starts nothing.
        loop.followStatus();
        QTest::qWait(200);
        QCOMPARE(server.requests.size(), 1);

        world.running = true;
        loop.followStatus();
        QVERIFY(waitUntil([&] { return server.requests.size() == 2; }, 1000));
        QVERIFY(waitUntil([&] { return loop.stats().folderStats.has_value(); }, 1000));
    }

    // A control request is sent as asked, then the statistics are loaded again at once.
    void callRefreshes()
    {
        FakeStatsServer server;
        server.answer(setup, converting);
        World world;
        world.url = server.url();
        world.token = "first-run";
        HomeStatsLoop loop(world.source(), &m_network, {60000, 60000, 60000});
        loop.start();
        QVERIFY(waitUntil([&] { return loop.stats().converting.has_value(); }));
        server.answer(setup, idle);
        // A restarted server has a new token: the next request carries that one.
        world.token = "second-run";
        loop.call(QStringLiteral("api/convert"), "DELETE");
        QVERIFY(waitUntil([&] { return !loop.stats().converting; }));
        QCOMPARE(server.requests.size(), 3);
        QCOMPARE(server.requests[0].token, QByteArray("first-run"));
        QCOMPARE(server.requests[1].token, QByteArray("second-run"));
        QCOMPARE(server.requests[2].token, QByteArray("second-run"));
        QCOMPARE(server.requests[1].method, QByteArray("DELETE"));
        QCOMPARE(server.requests[1].target, QStringLiteral("/api/convert"));
        QCOMPARE(server.requests[2].target, setup);
    }

    // A batch asked for through the screen is followed at the fast pace at once, not after the
    // idle wait that was running when it was asked for.
    void aCallThatStartsABatchBringsTheFastPace()
    {
        FakeStatsServer server;
        server.answer(setup, idle);
        World world;
        world.url = server.url();
        HomeStatsLoop loop(world.source(), &m_network, {100, 60000, 60000});
        loop.start();
        QVERIFY(waitUntil([&] { return loop.stats().folderStats.has_value(); }));
        server.answer(setup, converting);
        loop.call(QStringLiteral("api/convert"), "POST");
        QVERIFY2(waitUntil([&] { return server.requestsFor(setup).size() >= 4; }, 3000),
                 "the batch was not followed until the idle wait ended");
    }

    // After stop nothing is asked and nothing changes, also for a turn that was in flight.
    void stopEndsEverything()
    {
        FakeStatsServer server;
        server.answer(setup, idle);
        World world;
        world.url = server.url();
        HomeStatsLoop loop(world.source(), &m_network, {50, 50, 60000});
        loop.start();
        loop.stop();
        QTest::qWait(400);
        QVERIFY(!loop.stats().folderStats);
        QVERIFY(server.requests.size() <= 1);

        // Starting again begins from absent statistics.
        loop.start();
        QVERIFY(waitUntil([&] { return loop.stats().folderStats.has_value(); }));
        loop.stop();
        loop.start();
        QVERIFY(!loop.stats().folderStats);
    }
};

QTEST_GUILESS_MAIN(HomeStatsLoopTest)
#include "tst_HomeStatsLoop.moc"
