// The supervisor's keep-awake decision with the real sleep assertion and power source, against
// mocked inhibitors and UPower on the private buses and real fixture servers.
#include "platform/DBusSleepAssertion.h"
#include "platform/UPowerSource.h"
#include "supervision/Harness.h"
#include "supervision/KeepAwakeMocks.h"

#include <QDBusVariant>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

bool setOnBattery(bool onBattery)
{
    const QString upower = QStringLiteral("org.freedesktop.UPower");
    auto set = QDBusMessage::createMethodCall(upower, QStringLiteral("/org/freedesktop/UPower"),
                                              QStringLiteral("org.freedesktop.DBus.Properties"),
                                              QStringLiteral("Set"));
    set << upower << QStringLiteral("OnBattery") << QVariant::fromValue(QDBusVariant(onBattery));
    return QDBusConnection::systemBus().call(set, QDBus::Block, 5000).type() ==
           QDBusMessage::ReplyMessage;
}

// A supervised world whose manager holds the real D-Bus backends. The backends are declared
// first, so the manager (inside the harness) goes before them.
struct RealBackends
{
    explicit RealBackends(const QString& sysfsRoot)
        : assertion(QDBusConnection::sessionBus(), QDBusConnection::systemBus()),
          power(QDBusConnection::systemBus(), sysfsRoot)
    {
        ServerPlatform platform;
        platform.sleepAssertion = &assertion;
        platform.powerSource = &power;
        platform.dnsSd = &world.dnsSd;
        platform.resourceDir = world.resources.path();
        platform.hostName = QStringLiteral("testbox");
        world.manager =
            std::make_unique<ServerManager>(*world.settings, platform, Harness::fastTimings());
    }

    ServerManager& manager() { return *world.manager; }

    DBusSleepAssertion assertion;
    UPowerSource power;
    Harness world;
};

} // namespace

class TestKeepAwake : public QObject
{
    Q_OBJECT

private slots:
    // The mode and the status decide, through the GNOME session manager; every change of mode
    // applies at once.
    void modeAndStatus()
    {
        Inhibitors services;
        QVERIFY(services.startGnome());
        RealBackends real(QStringLiteral("/nonexistent"));
        ServerManager& manager = real.manager();
        auto inhibits = [&] {
            return services.gnomeCalls("Inhibit").size();
        };
        auto uninhibits = [&] {
            return services.gnomeCalls("Uninhibit").size();
        };

        // Stopped: no assertion in any mode.
        real.world.settings->setKeepAwake(KeepAwakeMode::always);
        QTest::qWait(200);
        QCOMPARE(inhibits(), 0);
        QVERIFY(!manager.keepingAwake());

        FixtureMode fixture("healthy");
        manager.start(true);
        QVERIFY(real.world.waitForStatus(Kind::running));
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        QCOMPARE(services.gnomeCalls("Inhibit"),
                 (QList<QVariantList>{{QStringLiteral("telvane-server"), 0u, kReason, 4u}}));

        real.world.settings->setKeepAwake(KeepAwakeMode::off);
        QVERIFY(waitUntil([&] { return uninhibits() == 1; }));
        QVERIFY(!manager.keepingAwake());
        QCOMPARE(services.gnomeCalls("Uninhibit"), (QList<QVariantList>{{41u}}));

        real.world.settings->setKeepAwake(KeepAwakeMode::always);
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        QCOMPARE(inhibits(), 2);

        // The same mode again re-applies the decision: `keepingAwake` is published again, and
        // the one assertion stays.
        QSignalSpy published(&manager, &ServerManager::keepingAwakeChanged);
        real.world.settings->setKeepAwake(KeepAwakeMode::always);
        QVERIFY(published.wait(1000));
        QVERIFY(manager.keepingAwake());
        QTest::qWait(100);
        QCOMPARE(inhibits(), 2);

        manager.stop();
        QVERIFY(real.world.waitForStatus(Kind::stopped));
        QVERIFY(waitUntil([&] { return uninhibits() == 2; }));
        QVERIFY(!manager.keepingAwake());
        QCOMPARE(inhibits(), 2);
    }

    // "While plugged in": UPower's OnBattery takes the assertion (here PowerManagement's) away
    // and gives it back while the server runs.
    void onPowerFollowsTheSupply()
    {
        Inhibitors services;
        QVERIFY(services.startPowerManagement());
        auto upower = DBusMock::startTemplate(DBusMock::Bus::System, QStringLiteral("upower"),
                                              QStringLiteral("org.freedesktop.UPower"));
        QVERIFY(upower);
        RealBackends real(QStringLiteral("/nonexistent"));
        ServerManager& manager = real.manager();
        real.world.settings->setKeepAwake(KeepAwakeMode::onPower);
        QVERIFY(waitUntil([&] { return real.power.providingType().has_value(); }));

        FixtureMode fixture("healthy");
        manager.start(true);
        QVERIFY(real.world.waitForStatus(Kind::running));
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        QCOMPARE(services.pmCalls("Inhibit").size(), 1);

        // The menu redraws from this signal: it shows whether there is a battery.
        QSignalSpy powerChanges(&manager, &ServerManager::powerSourceChanged);
        QVERIFY(setOnBattery(true));
        QVERIFY(waitUntil([&] { return !manager.keepingAwake(); }));
        QVERIFY(waitUntil([&] { return services.pmCalls("UnInhibit").size() == 1; }));
        QVERIFY(!powerChanges.isEmpty());
        QVERIFY(!real.assertion.isHeld());

        QVERIFY(setOnBattery(false));
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        QCOMPARE(services.pmCalls("Inhibit").size(), 2);

        // On battery, changing to "always" takes it at once; back to "while plugged in" drops it.
        QVERIFY(setOnBattery(true));
        QVERIFY(waitUntil([&] { return !manager.keepingAwake(); }));
        real.world.settings->setKeepAwake(KeepAwakeMode::always);
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        real.world.settings->setKeepAwake(KeepAwakeMode::onPower);
        QVERIFY(waitUntil([&] { return !manager.keepingAwake(); }));
        QCOMPARE(services.pmCalls("Inhibit").size(), 3);
        QVERIFY(waitUntil([&] { return services.pmCalls("UnInhibit").size() == 3; }));
    }

    // No UPower and no readable supplies: the platform cannot tell, and that counts as mains.
    void onPowerWithoutAnswer()
    {
        Inhibitors services;
        QVERIFY(services.startLogind());
        RealBackends real(QStringLiteral("/nonexistent"));
        QVERIFY(!real.power.providingType());
        real.world.settings->setKeepAwake(KeepAwakeMode::onPower);
        FixtureMode fixture("healthy");
        real.manager().start(true);
        QVERIFY(real.world.waitForStatus(Kind::running));
        QVERIFY(waitUntil([&] { return real.manager().keepingAwake(); }));
        QCOMPARE(services.logindLocks().size(), 1);
    }

    // A crash releases logind's lock even though a restart follows; the restarted server that
    // answers takes it again.
    void releasedAcrossACrash()
    {
        Inhibitors services;
        QVERIFY(services.startLogind());
        RealBackends real(QStringLiteral("/nonexistent"));
        ServerManager& manager = real.manager();
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_CRASH_MS", "400"}});
        manager.start(true);
        QVERIFY(real.world.waitForStatus(Kind::running));
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        QCOMPARE(services.logindLocks().size(), 1);

        QVERIFY(real.world.waitForStatus(Kind::failed));
        QVERIFY(!manager.keepingAwake());
        QVERIFY(waitUntil([&] { return services.logindLocks().isEmpty(); }));

        QVERIFY(real.world.waitForStatus(Kind::running));
        QVERIFY(waitUntil([&] { return manager.keepingAwake(); }));
        QCOMPARE(services.logindLocks().size(), 1);
        manager.stopAndWait();
        QVERIFY(!manager.keepingAwake());
        QVERIFY(waitUntil([&] { return services.logindLocks().isEmpty(); }));
    }
};

QTEST_GUILESS_MAIN(TestKeepAwake)
#include "tst_KeepAwake.moc"
