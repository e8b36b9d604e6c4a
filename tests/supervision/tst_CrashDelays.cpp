// The restart delays at their real length: 2, 4, 6, 8 and 10 seconds.
#include "supervision/Harness.h"

#include <QTest>

using namespace telvane;
using namespace telvane::test;

class TestCrashDelays : public QObject
{
    Q_OBJECT

private slots:
    // The fixture server exits with code 2 at every launch, so the manager goes through all five
    // delays and then gives up: six launches, five announced restarts.
    void delaysWithinTenPercent()
    {
        // Default timings keep the real delays. They add up to 30 seconds, hence the limit of 60
        // below.
        Harness world(ServerTimings{});
        FixtureMode fixture({{"FIXTURE_MODE", "exit"}, {"FIXTURE_EXIT_CODE", "2"}});
        QList<qint64> exits;
        QElapsedTimer clock;
        clock.start();
        // The sixth exit brings the "keeps crashing" message instead, so it adds no entry.
        connect(world.manager.get(), &ServerManager::statusChanged, this, [&] {
            if (world.manager->status().message().startsWith(
                    QStringLiteral("Server stopped unexpectedly")))
                exits.append(clock.elapsed());
        });
        world.manager->start(true);
        QVERIFY(waitUntil(
            [&] { return world.manager->status().message().startsWith("Server keeps crashing"); },
            60000));
        const auto launches = world.fixtureEvents(QStringLiteral("launch"));
        QCOMPARE(launches.size(), 6);
        QCOMPARE(exits.size(), 5);
        // From the exit being handled to the next server's first line of its own.
        const qint64 origin = QDateTime::currentMSecsSinceEpoch() - clock.elapsed();
        for (int i = 0; i < 5; ++i) {
            const qint64 nominal = 2000 * (i + 1);
            // The launch time is wall-clock and the exit time counts from the clock's start;
            // subtracting origin aligns them. For i = 1 the nominal 4000 ms allows 3600 to 4400.
            const qint64 measured = launches[i + 1].value("time").toInteger() - origin - exits[i];
            QVERIFY2(measured >= nominal * 0.9 && measured <= nominal * 1.1,
                     qPrintable(QStringLiteral("delay %1: %2 ms").arg(i + 1).arg(measured)));
        }
    }
};

QTEST_GUILESS_MAIN(TestCrashDelays)
#include "tst_CrashDelays.moc"
