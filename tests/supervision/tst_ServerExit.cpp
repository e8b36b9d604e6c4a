// Exits, the restart policy and the ways to stop, against real fixture servers.
#include "supervision/Harness.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <csignal>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

// Launches fixture servers and checks how the server manager reacts when its child exits, is
// restarted or is stopped, judging by status, log text, launch events and process IDs. A test
// builds a Harness, sets the fixture variables, calls start() and then polls until the expected
// state shows. The variables have to be set before start(), because they decide how the launched
// child behaves. Where nothing more may happen, a fixed wait is followed by another count of
// launches. StopWay selects the calls of the table-driven stop test, and main() can turn the same
// binary into a helper application that a test kills.
enum class StopWay {
    stopWhileRestartPending,
    restartThenStopAndWait,
    beginStopTwiceThenWait,
    stopDuringARestart
};
// Makes the enum known to Qt's meta type system, through which addColumn() and QFETCH carry a
// row's value.
Q_DECLARE_METATYPE(StopWay)

namespace {

// Called on each status change to collect the failure texts in order. The result is built up in
// the caller's list; the returned list is only a copy of it.
QStringList failedMessages(const QSignalSpy&, const ServerManager& manager, QStringList& seen)
{
    // A message equal to the last one is skipped, so several status signals for one failure give
    // one entry. The same text after a different one would be added again.
    if (manager.status().isFailed() &&
        (seen.isEmpty() || seen.last() != manager.status().message()))
        seen.append(manager.status().message());
    return seen;
}

// The process ID of the world's first launched server once it is up, or 0.
qint64 firstServerPid(Harness& world, int timeoutMs = 5000)
{
    // Waits for the launch event, not for an answer to the health check, so the status may still
    // be starting when this returns. A server that has already exited is found too, because its
    // event stays in the list. Callers check for a result above 0 before they use it as a process
    // ID.
    if (!waitUntil([&] { return !world.fixtureEvents(QStringLiteral("launch")).isEmpty(); },
                   timeoutMs))
        return 0;
    return world.fixtureEvents(QStringLiteral("launch")).first().value("pid").toInteger();
}

} // namespace

class TestServerExit : public QObject
{
    Q_OBJECT

private slots:
    // The fixture exits with code 7 at every launch and never answers, so the crash count is not
    // reset. The announced delay grows by two seconds per exit: 2, 4, 6, 8 and 10 s after exits
    // one to five. The sixth exit schedules nothing and reports the printed error instead.
    void crashingAtOnceGivesUpAfterTheSixthExit()
    {
        Harness world;
        FixtureMode fixture({{"FIXTURE_MODE", "exit"},
                             {"FIXTURE_EXIT_CODE", "7"},
                             {"FIXTURE_PRINT", "TypeError: boom"}});
        QStringList seen;
        QSignalSpy spy(world.manager.get(), &ServerManager::statusChanged);
        connect(world.manager.get(), &ServerManager::statusChanged, this,
                [&] { failedMessages(spy, *world.manager, seen); });
        world.manager->start(true);
        // The reason in the final message is the line the fixture printed, so this also covers the
        // path from the child's output to the status.
        const QString last = QStringLiteral("Server keeps crashing: TypeError: boom. See the log.");
        QVERIFY(waitUntil([&] { return world.manager->status().message() == last; }, 20000));
        QCOMPARE(seen, (QStringList{
                           QStringLiteral("Server stopped unexpectedly. Restarting in 2s…"),
                           QStringLiteral("Server stopped unexpectedly. Restarting in 4s…"),
                           QStringLiteral("Server stopped unexpectedly. Restarting in 6s…"),
                           QStringLiteral("Server stopped unexpectedly. Restarting in 8s…"),
                           QStringLiteral("Server stopped unexpectedly. Restarting in 10s…"),
                           last,
                       }));
        // Time for a seventh launch to show up if one had still been scheduled; the counts below
        // must stay at six.
        QTest::qWait(1500);
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 6);
        QCOMPARE(world.logText().count("── server exited with code 7\n"), 6);
    }

    void anAnsweredServerThatCrashesRestartsAfterTwoSeconds()
    {
        // The real two-second delay.
        ServerTimings timings;
        // Only the polling is made faster, so that an answer is seen before the fixture crashes.
        // The restart delay keeps its default, since that is what the test measures.
        timings.healthIntervalMs = 100;
        Harness world(timings);
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_CRASH_MS", "300"}});
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QVERIFY(world.waitForStatus(Kind::failed));
        // Started once the failure has been noticed, so it measures the delay alone and not the
        // time the server was up.
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(world.manager->status().message(),
                 QStringLiteral("Server stopped unexpectedly. Restarting in 2s…"));
        // A pending restart does not count as serving: the sleep block and the announcement are
        // gone during the delay, not just after the manager gives up.
        QVERIFY(!world.manager->keepingAwake());
        QVERIFY(!world.dnsSd.live);
        QVERIFY(world.waitForStatus(Kind::starting, 4000));
        // The tolerance is 200 ms to either side, so anything above 1800 and below 2200 ms passes.
        QVERIFY2(qAbs(clock.elapsed() - 2000) < 200, qPrintable(QString::number(clock.elapsed())));
        // Answered again: the count was reset, so the next crash waits 2 s again.
        QVERIFY(world.waitForStatus(Kind::running));
        QVERIFY(world.waitForStatus(Kind::failed));
        QCOMPARE(world.manager->status().message(),
                 QStringLiteral("Server stopped unexpectedly. Restarting in 2s…"));
    }

    void restartWhileRunning()
    {
        Harness world;
        FixtureMode fixture("healthy");
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QList<ServerManager::Status> seen;
        // Gone before `seen`: quitting at the end changes the status once more.
        QObject watching;
        connect(world.manager.get(), &ServerManager::statusChanged, &watching,
                [&] { seen.append(world.manager->status()); });
        world.manager->restart();
        QVERIFY(waitUntil([&] { return seen.contains(ServerManager::Status::running()); }));
        // A restart passes through stopped before the new server starts, and observers of the
        // signal see that state first.
        QCOMPARE(seen.first(), ServerManager::Status::stopped());
        // Just the old server has exited: one exit line against two launches.
        QCOMPARE(world.logText().count("── server exited with code"), 1);
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 2);
    }

    // The system reports a refused launch a moment after the start: a restart asked for in
    // between concerns a server that never ran, and must not outlive it.
    void aRestartOfARefusedLaunchIsNotKeptForTheNextServer()
    {
        Harness world;
        FixtureMode fixture("healthy");
        const QString node = world.resources.filePath(QStringLiteral("node"));
        // The link's target has to be read before the link is removed, as it is needed further
        // down to put the working node back.
        const QString runnable = QFile::symLinkTarget(node);
        QFile::remove(node);
        QFile bad(node);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // The file exists and is executable, but the system cannot run it because its interpreter
        // is missing. So the launch itself is refused, which differs from a server that starts and
        // then exits.
        bad.write("#!/nonexistent/interpreter\n");
        bad.close();
        bad.setPermissions(bad.permissions() | QFile::ExeOwner);
        // An own key: the start launches at once, without asking for a token first.
        world.settings->setAnthropicKey(QStringLiteral("sk-own"));
        world.manager->start(true);
        // No event loop runs between start() and restart(), so the manager still believes in the
        // launch when the restart is requested.
        QCOMPARE(world.manager->status(), ServerManager::Status::starting());
        world.manager->restart();
        QVERIFY(world.waitForStatus(Kind::failed));
        QVERIFY(world.manager->status().message().startsWith(
            QStringLiteral("Couldn't start the server: ")));

        QFile::remove(node);
        QVERIFY(QFile::link(runnable, node));
        // Were the earlier restart request still remembered, the stop below would be taken as the
        // first half of that restart and a further server would be launched.
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        world.manager->stop();
        QVERIFY(world.waitForStatus(Kind::stopped));
        QTest::qWait(300);
        QCOMPARE(world.manager->status(), ServerManager::Status::stopped());
        // The refused launch never ran the fixture and so left no event; the single one belongs to
        // the second start.
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
    }

    // Each way to stop is the last word: the one server's exit is handled once, nothing is left
    // announced, kept awake or scheduled, and no server comes back afterwards, also where a
    // restart was asked for or pending just before.
    void aStopStaysStopped_data()
    {
        QTest::addColumn<StopWay>("way");
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QByteArray>("termDelayMs");
        // The code expected in the exit line: 1 is what the fixture is told to exit with, 15 is
        // the number of SIGTERM for a child ended by that signal, and 0 is a child that takes the
        // signal and then ends by itself.
        QTest::addColumn<int>("exitCode");
        // Whether the exit is handled by the time the stop returns.
        QTest::addColumn<bool>("handledAtOnce");

        QTest::newRow("stop while a restart is pending")
            << StopWay::stopWhileRestartPending << QByteArray("exit") << QByteArray() << 1 << true;
        QTest::newRow("stopAndWait just after a restart")
            << StopWay::restartThenStopAndWait << QByteArray("healthy") << QByteArray() << 15
            << true;
        QTest::newRow("stopAndWait after two beginStops")
            << StopWay::beginStopTwiceThenWait << QByteArray("healthy") << QByteArray() << 15
            << true;
        QTest::newRow("stop while a restart waits for the old server")
            << StopWay::stopDuringARestart << QByteArray("healthy") << QByteArray("400") << 0
            << false;
    }
    // Each row ends in the same set of checks, whatever calls led there. For three rows they run
    // straight after the stop returns, without processing events first, so the exit must already
    // have been handled inside the call.
    void aStopStaysStopped()
    {
        QFETCH(StopWay, way);
        QFETCH(QByteArray, mode);
        QFETCH(QByteArray, termDelayMs);
        QFETCH(int, exitCode);
        QFETCH(bool, handledAtOnce);

        ServerTimings timings = Harness::fastTimings();
        // The first crash waits one step, here 400 ms. That is long enough for the stop to arrive
        // while the restart is pending, and well within the 900 ms waited at the end.
        timings.restartDelayStepMs = 400;
        Harness world(timings);
        QList<QPair<QByteArray, QByteArray>> variables{{"FIXTURE_MODE", mode},
                                                       {"FIXTURE_EXIT_CODE", "1"}};
        if (!termDelayMs.isEmpty())
            variables.append({"FIXTURE_TERM_DELAY_MS", termDelayMs});
        FixtureMode fixture(variables);
        world.manager->start(true);
        // Taken before the stop, so that the checks below can ask about this very process.
        const qint64 pid = firstServerPid(world);
        QVERIFY(pid > 0);
        const QByteArray exitLine =
            QByteArray("── server exited with code ") + QByteArray::number(exitCode) + '\n';

        switch (way) {
        case StopWay::stopWhileRestartPending:
            QVERIFY(world.waitForStatus(Kind::failed));
            // The failed status alone does not tell whether a restart is scheduled; this makes
            // sure there is one to cancel.
            QVERIFY(world.manager->restartPending());
            world.manager->stop();
            break;
        case StopWay::restartThenStopAndWait:
            QVERIFY(world.waitForStatus(Kind::running));
            QVERIFY(world.dnsSd.live);
            world.manager->restart();
            // Follows the restart without a return to the event loop, so the old server's exit is
            // first seen in here. The restart request must be dropped by then, or that exit would
            // launch a new server.
            world.manager->stopAndWait();
            break;
        case StopWay::beginStopTwiceThenWait:
            QVERIFY(world.waitForStatus(Kind::running));
            world.manager->beginStop();
            // A repeated request must not lead to the exit being handled twice; the count of exit
            // lines below would show it.
            world.manager->beginStop();
            // Asked, not yet waited for: the server is still announced.
            QVERIFY(world.dnsSd.live);
            world.manager->stopAndWait();
            break;
        case StopWay::stopDuringARestart:
            QVERIFY(world.waitForStatus(Kind::running));
            world.manager->restart();
            // Shorter than the 400 ms the fixture takes to end, so the stop arrives while the
            // restart is still waiting for the old server.
            QTest::qWait(50);
            world.manager->stop();
            break;
        }
        if (!handledAtOnce)
            QVERIFY(waitUntil([&] { return world.logText().contains(exitLine); }));

        QCOMPARE(world.manager->status(), ServerManager::Status::stopped());
        // Counted without the code, so that a second exit line with any other code would be
        // noticed as well.
        QCOMPARE(world.logText().count("── server exited with code"), 1);
        QVERIFY2(world.logText().contains(exitLine), world.logText().constData());
        QVERIFY(!processExists(pid));
        QVERIFY(!world.dnsSd.live);
        QVERIFY(!world.manager->keepingAwake());
        QVERIFY(!world.manager->restartPending());
        // Longer than the pending restart's delay: nothing starts again.
        QTest::qWait(900);
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
        QCOMPARE(world.manager->status(), ServerManager::Status::stopped());
    }

    // The real five seconds: a server that neither answers nor obeys SIGTERM is killed, so that
    // a restart can replace it.
    void aStopThatIsNotObeyedEndsWithAKill()
    {
        ServerTimings timings;
        timings.healthIntervalMs = 100;
        // Three short polls make the check give up quickly; the five seconds for the kill are left
        // at their default.
        timings.healthAttempts = 3;
        timings.httpTimeoutMs = 200;
        timings.quitBoundMs = 1000;
        Harness world(timings);
        FixtureMode fixture({{"FIXTURE_MODE", "silent"}, {"FIXTURE_IGNORE_TERM", "1"}});
        world.manager->start(true);
        const qint64 pid = firstServerPid(world);
        QVERIFY(pid > 0);
        QVERIFY(world.waitForStatus(Kind::failed, 10000));
        QElapsedTimer clock;
        clock.start();
        world.manager->restart();
        QVERIFY(waitUntil([&] { return world.fixtureEvents(QStringLiteral("launch")).size() == 2; },
                          12000));
        // Killed at the bound, not before; the new server then takes a moment to start.
        const qint64 elapsed = clock.elapsed();
        QVERIFY2(elapsed >= 4500 && elapsed < 9000, qPrintable(QString::number(elapsed)));
        QVERIFY(!processExists(pid));
        // The code 9 is the number of SIGKILL, which shows that the server did not end by SIGTERM.
        QCOMPARE(world.logText().count("── server exited with code 9\n"), 1);
        QCOMPARE(world.manager->status(), ServerManager::Status::starting());
    }

    void stopAndWaitReturnsWhenTheChildIsGone()
    {
        Harness world(ServerTimings{});
        FixtureMode fixture("healthy");
        world.manager->start(true);
        const qint64 pid = firstServerPid(world);
        QVERIFY(pid > 0);
        QElapsedTimer clock;
        clock.start();
        world.manager->stopAndWait();
        // With the default timings a stubborn child would be waited for about five seconds.
        // Staying below one second shows that the wait ends with the child's exit, not at the
        // bound.
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!processExists(pid));
    }

    void stopAndWaitKillsAServerThatIgnoresTerm()
    {
        Harness world(ServerTimings{});
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_IGNORE_TERM", "1"}});
        world.manager->start(true);
        const qint64 pid = firstServerPid(world);
        QVERIFY(pid > 0);
        QElapsedTimer clock;
        clock.start();
        world.manager->stopAndWait();
        const qint64 elapsed = clock.elapsed();
        // The counterpart of the test above: the child ignores SIGTERM, so the call blocks for the
        // full five seconds and then kills it.
        QVERIFY2(elapsed >= 4900 && elapsed < 6000, qPrintable(QString::number(elapsed)));
        QVERIFY(!processExists(pid));
        // Proves that SIGTERM was delivered, and just once, before the kill.
        QCOMPARE(world.fixtureEvents(QStringLiteral("sigterm-ignored")).size(), 1);
    }

    // SIGKILL gives the application no chance to run a destructor or handler, so its server has to
    // go away without any help from it. The application must therefore be a separate process: this
    // test binary, started in its helper mode.
    void aKilledApplicationLeavesNoServerBehind()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        QProcess app;
        app.setProgram(QCoreApplication::applicationFilePath());
        app.setArguments({QStringLiteral("--serve-until-killed"), pidFile});
        app.start();
        QVERIFY(app.waitForStarted());
        QVERIFY(waitUntil([&] { return QFile::exists(pidFile); }, 15000));
        QFile file(pidFile);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const qint64 server = file.readAll().trimmed().toLongLong();
        // The server must be seen alive first; otherwise its absence at the end would prove
        // nothing. A helper that found no server writes 0 and fails here.
        QVERIFY(server > 0 && processExists(server));
        ::kill(pid_t(app.processId()), SIGKILL);
        QVERIFY(app.waitForFinished());
        QVERIFY(waitUntil([&] { return !processExists(server); }, 5000));
    }
};

// The helper mode of the last test: an application that serves until it is killed.
static int serveUntilKilled(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QString pidFile = QString::fromLocal8Bit(argv[2]);
    Harness world;
    FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_OK_AFTER", "1"}});
    world.manager->start(true);
    // Ten seconds is less than the fifteen the parent waits for the file, so a failed launch
    // reaches the parent as 0 and not as a timeout.
    const qint64 pid = firstServerPid(world, 10000);
    QFile out(pidFile + QStringLiteral(".tmp"));
    out.open(QIODevice::WriteOnly);
    out.write(QByteArray::number(pid));
    out.close();
    // The parent reads the file as soon as it exists. Writing under another name and renaming
    // afterwards keeps it from reading an empty or half-written number.
    out.rename(pidFile);
    // The event loop keeps the manager working until the parent's signal ends the process.
    return app.exec();
}

int main(int argc, char** argv)
{
    // Has to come before QTest::qExec(), which would try to interpret the helper's arguments as
    // its own options and test names.
    if (argc == 3 && qstrcmp(argv[1], "--serve-until-killed") == 0)
        return serveUntilKilled(argc, argv);
    QCoreApplication app(argc, argv);
    TestServerExit test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ServerExit.moc"
