// The health check, the running state and its announcement, against real fixture servers.
#include "supervision/Harness.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

// Follows a launched server from its first health poll to the running state or to giving up, and
// checks what the manager publishes on the way. Fixture servers record their launches and the
// requests they receive, and the tests compare these events with the manager's status, log,
// addresses and announcement. An accepted answer leads to running, while refused, failing or
// missing answers use up a limited number of polls. Most tests shorten the timings to reach that
// limit quickly. A restart begins a new check with its own token and its own count of polls.
class TestServerHealth : public QObject
{
    Q_OBJECT

private slots:
    // The fixture accepts the third request. The polls come one second apart and the first is a
    // full second after the launch, so the third falls at about 3 s; a first poll made at once
    // would bring it to 2 s and fail the lower limit.
    void runningAboutThreeSecondsAfterTheThirdPoll()
    {
        // Real one-second polls.
        Harness world(ServerTimings{});
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_OK_AFTER", "3"}});
        // Read before the start, so that the address and the announcement are compared with the
        // configured port.
        const int port = world.settings->port();
        QElapsedTimer clock;
        clock.start();
        world.manager->start(true);
        QCOMPARE(world.manager->status(), ServerManager::Status::starting());
        QVERIFY(world.waitForStatus(Kind::running, 8000));
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 2900 && elapsed < 4000, qPrintable(QString::number(elapsed)));
        QCOMPARE(world.fixtureEvents(QStringLiteral("request")).size(), 3);

        const QString lan = QStringLiteral("http://testbox.local:%1").arg(port);
        QCOMPARE(world.manager->lanURL(), lan);
        QVERIFY(world.logText().contains(("] ── server is up at " + lan + "\n").toUtf8()));
        // Comparing the whole list shows that the port was announced once, not once per poll.
        QCOMPARE(world.dnsSd.published, QList<quint16>{quint16(port)});
        QVERIFY(world.dnsSd.live);
        QVERIFY(world.manager->keepingAwake());
        QCOMPARE(world.sleep.reason, QStringLiteral("Telvane Server is serving channels"));
    }

    // Every run gets a token of its own, and the health check sends the current run's.
    void everyRunHasItsOwnTokenAndTheChecksCarryIt()
    {
        Harness world(Harness::fastTimings());
        FixtureMode fixture("healthy");
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        world.manager->restart();
        // The second launch is awaited first, because a wait for running alone could be met by the
        // state of the old server.
        QVERIFY(
            waitUntil([&] { return world.fixtureEvents(QStringLiteral("launch")).size() == 2; }));
        QVERIFY(world.waitForStatus(Kind::running));
        const QList<QJsonObject> launches = world.fixtureEvents(QStringLiteral("launch"));
        QCOMPARE(launches.size(), 2);
        QStringList tokens;
        for (const QJsonObject& launch : launches) {
            const QString token = launch.value(QStringLiteral("token")).toString();
            // Sixty-four lowercase hex digits, which is 32 bytes.
            QVERIFY2(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$")).match(token).hasMatch(),
                     qPrintable(token));
            tokens << token;
        }
        QVERIFY(tokens[0] != tokens[1]);
        // After the restart the manager must hand out the second run's token, not the first.
        QCOMPARE(QString::fromLatin1(world.manager->appToken()), tokens[1]);
        const QList<QJsonObject> requests = world.fixtureEvents(QStringLiteral("request"));
        QVERIFY(!requests.isEmpty());
        // Requests to both servers are in one list, so each is matched by process ID to the launch
        // it belongs to. Its token must equal the one that server was launched with; a check still
        // using the old token after the restart would fail here.
        for (const QJsonObject& request : requests) {
            const auto pid = request.value(QStringLiteral("pid"));
            const auto launch =
                std::find_if(launches.begin(), launches.end(), [&](const QJsonObject& l) {
                    return l.value(QStringLiteral("pid")) == pid;
                });
            QVERIFY(launch != launches.end());
            QCOMPARE(request.value(QStringLiteral("token")),
                     launch->value(QStringLiteral("token")));
        }
        for (const QString& token : tokens)
            QVERIFY2(!world.logText().contains(token.toLatin1()), "the token is never logged");
    }

    void addresses_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("lan");
        QTest::newRow("plain") << "box"
                               << "http://box.local:3000";
        QTest::newRow("already local") << "box.local"
                                       << "http://box.local:3000";
    }
    // No server is launched: the addresses follow from the host name and the port alone. The
    // suffix .local is added to "box" but not doubled on "box.local", and the local address uses
    // the loopback number whatever the host is called.
    void addresses()
    {
        QFETCH(QString, host);
        QFETCH(QString, lan);
        SettingsHome home;
        AppSettings settings(SettingsPlatform{});
        settings.setPort(3000);
        ServerPlatform platform;
        platform.hostName = host;
        ServerManager manager(settings, platform);
        QCOMPARE(manager.lanURL(), lan);
        QCOMPARE(manager.localURL().toString(), QStringLiteral("http://127.0.0.1:3000"));
    }

    // An answer as such is not enough. A server that rejects the token with 401 counts as not
    // answering, just like one that fails with 500.
    void givesUpAfterTheLastPoll_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::newRow("401") << QByteArray("401");
        QTest::newRow("500") << QByteArray("500");
    }
    void givesUpAfterTheLastPoll()
    {
        QFETCH(QByteArray, status);
        ServerTimings timings = Harness::fastTimings();
        // Sixty polls at this interval take about 3 s, far below the 20 s allowed for the failure.
        timings.healthIntervalMs = 50;
        Harness world(timings);
        FixtureMode fixture({{"FIXTURE_MODE", "status"}, {"FIXTURE_STATUS", status}});
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::failed, 20000));
        const auto expected = ServerManager::Status::failed(
            QStringLiteral("Server started but isn't answering on port %1.")
                .arg(world.settings->port()));
        // The whole message is compared, so it must also carry no reason in parentheses when the
        // output offers none.
        QCOMPARE(world.manager->status(), expected);
        // The first polls may find the server not yet listening; those count as well.
        const qsizetype answered = world.fixtureEvents(QStringLiteral("request")).size();
        QVERIFY2(answered >= 50 && answered <= 60, qPrintable(QString::number(answered)));
        // The child is asked to end; its exit changes nothing and starts nothing.
        QVERIFY(waitUntil([&] { return world.logText().contains("── server exited with code"); }));
        // Time for a wrongly scheduled restart or a leftover poll to show itself in the counts
        // below.
        QTest::qWait(500);
        QCOMPARE(world.manager->status(), expected);
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
        // The same number as before the wait: polling ended when the check gave up.
        QCOMPARE(world.fixtureEvents(QStringLiteral("request")).size(), answered);
        // Announcing waits for an accepted answer, so a server that failed its check was never
        // published.
        QVERIFY(world.dnsSd.published.isEmpty());
    }

    // Both scripts leave the useful line in an awkward state. In the first row ":::30" and "00"
    // arrive 150 ms apart and must be joined to 3000, and the later line "still trying" must not
    // replace the error. The port in the reason comes from the output, not from the settings.
    void givingUpNamesTheReasonFromTheOutput_data()
    {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("reason");
        // A line cut by a read boundary must still name the whole port.
        QTest::newRow("port cut across reads")
            << QByteArray("process.stdout.write('Error: listen EADDRINUSE: address already in use "
                          ":::30');\n"
                          "setTimeout(() => process.stdout.write('00\\nstill trying\\n'), 150);\n")
            << QStringLiteral("port 3000 is used by another app");
        // The server is still running when the check gives up: its last line has no break yet.
        QTest::newRow("error without a final break")
            << QByteArray("process.stdout.write('Error: config file is broken');\n")
            << QStringLiteral("Error: config file is broken");
    }
    void givingUpNamesTheReasonFromTheOutput()
    {
        QFETCH(QByteArray, script);
        QFETCH(QString, reason);
        ServerTimings timings = Harness::fastTimings();
        timings.healthIntervalMs = 50;
        // Twelve polls at 50 ms give about 600 ms, enough for the second half of the cut line,
        // written after 150 ms, to arrive before the check gives up.
        timings.healthAttempts = 12;
        Harness world(timings);
        FixtureMode fixture({{"FIXTURE_MODE", "status"}, {"FIXTURE_STATUS", "500"}});
        QFile preload(world.scratch.filePath(QStringLiteral("print.js")));
        QVERIFY(preload.open(QIODevice::WriteOnly));
        preload.write(script);
        // Closing flushes the script to disk, which must be done before the server is started and
        // loads it.
        preload.close();
        FixtureMode require(
            {{"FIXTURE_PRELOAD", preload.fileName().toUtf8()}, {"FIXTURE_UNUSED", ""}});
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::failed, 10000));
        // The first port is the configured one; the second argument is the reason found in the
        // output.
        QCOMPARE(world.manager->status().message(),
                 QStringLiteral("Server started but isn't answering on port %1 (%2).")
                     .arg(world.settings->port())
                     .arg(reason));
    }

    void aServerThatNeverAnswersTimesOut()
    {
        ServerTimings timings = Harness::fastTimings();
        timings.healthIntervalMs = 300;
        timings.healthAttempts = 3;
        // Longer than the 300 ms interval, so a request is still open when another poll would be
        // due. Even if each poll took interval and timeout in turn, three would need 2.1 s, within
        // the 5 s allowed below.
        timings.httpTimeoutMs = 400;
        Harness world(timings);
        FixtureMode fixture("silent");
        world.manager->start(true);
        // Without a bound on each request the status would stay at "starting" for ever.
        QVERIFY(world.waitForStatus(Kind::failed, 5000));
        // The server did receive requests and left them open, so the failure comes from the time
        // limit and not from refused connections. One of the three polls may come before it
        // listens.
        QVERIFY(world.fixtureEvents(QStringLiteral("request")).size() >= 2);
    }

    void aNewLaunchCancelsTheOldCheck()
    {
        ServerTimings timings = Harness::fastTimings();
        // At least six of these ten polls are used up before the restart, which leaves the old
        // check four at most.
        timings.healthAttempts = 10;
        Harness world(timings);
        FixtureMode fixture({{"FIXTURE_MODE", "status"}, {"FIXTURE_STATUS", "503"}});
        world.manager->start(true);
        QVERIFY(
            waitUntil([&] { return world.fixtureEvents(QStringLiteral("request")).size() >= 6; }));
        world.manager->restart();
        QVERIFY(
            waitUntil([&] { return world.fixtureEvents(QStringLiteral("launch")).size() == 2; }));
        // The old check would have given up by now; the new one has polls left.
        QTest::qWait(600);
        QCOMPARE(world.manager->status(), ServerManager::Status::starting());
        // The new check still gives up by itself once its own polls are used, so cancelling the
        // old one has not stopped it.
        QVERIFY(world.waitForStatus(Kind::failed));
    }
};

// Supplies a QCoreApplication, whose event loop the child processes, timers and requests depend
// on; no display is needed.
QTEST_GUILESS_MAIN(TestServerHealth)
#include "tst_ServerHealth.moc"
