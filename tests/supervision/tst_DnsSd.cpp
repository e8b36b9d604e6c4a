// The DNS-SD announcement through Avahi, against a mocked avahi-daemon and hostnamed on the
// private system bus; through the supervisor with real fixture servers.
#include "platform/AvahiPublisher.h"
#include "supervision/Harness.h"
#include "support/DBusMock.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QTcpServer>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

const QString kType = QStringLiteral("_telvane._tcp");
const QString kAvahi = QStringLiteral("org.freedesktop.Avahi");
const QString kHostnamePath = QStringLiteral("/org/freedesktop/hostname1");

// The defaulted comparison covers name, type and port, so comparing two lists also checks that no
// further service is announced.
struct Service
{
    QString name;
    QString type;
    quint16 port = 0;
    friend bool operator==(const Service&, const Service&) = default;
};

// For QCOMPARE's report of a difference.
char* toString(const Service& service)
{
    // QTest frees the returned text with delete[], so it has to be a heap copy as qstrdup makes
    // it.
    return qstrdup(
        qPrintable(QStringLiteral("(%1 %2 %3)").arg(service.name, service.type).arg(service.port)));
}

// avahi-daemon as the tests' template plays it.
class Avahi
{
public:
    // The parameters are a JSON object for the template, such as {"State": 1} for a daemon that is
    // not running yet. Returns null when the mock does not start.
    static std::unique_ptr<Avahi> start(const QString& parameters = {})
    {
        auto mock = DBusMock::startTemplate(
            DBusMock::Bus::System, QStringLiteral(TELVANE_FIXTURES_DIR "/avahi-template.py"),
            kAvahi, parameters);
        if (!mock)
            return nullptr;
        return std::unique_ptr<Avahi>(new Avahi(std::move(mock)));
    }

    // What the daemon announces on the network now.
    QList<Service> announced()
    {
        QList<Service> services;
        const QDBusMessage reply =
            m_mock->control(QStringLiteral("/"), QStringLiteral("Announced"));
        // A failed call reads as nothing announced. Tests that expect an empty list therefore
        // check separately that the daemon started.
        if (reply.type() != QDBusMessage::ReplyMessage)
            return services;
        const QDBusArgument list = reply.arguments().constFirst().value<QDBusArgument>();
        list.beginArray();
        while (!list.atEnd()) {
            Service service;
            // Service has no D-Bus operators of its own, so the structure is opened by hand and
            // its fields are read in wire order.
            list.beginStructure();
            list >> service.name >> service.type >> service.port;
            list.endStructure();
            services << service;
        }
        list.endArray();
        return services;
    }
    // Object paths of the entry groups that exist on the daemon. Besides the announcements, tests
    // use them to see that the publisher leaves no group behind and creates no second one.
    QStringList liveGroups()
    {
        const QDBusMessage reply =
            m_mock->control(QStringLiteral("/"), QStringLiteral("LiveGroups"));
        QStringList paths;
        if (reply.type() == QDBusMessage::ReplyMessage)
            for (const QDBusObjectPath& path :
                 qdbus_cast<QList<QDBusObjectPath>>(reply.arguments().constFirst()))
                paths << path.path();
        return paths;
    }
    // True means that the mock accepted the request. The publisher reacts later, so callers wait
    // for announced() to change.
    bool collide(const QString& group)
    {
        return m_mock
                   ->control(QStringLiteral("/"), QStringLiteral("Collide"),
                             {QVariant::fromValue(QDBusObjectPath(group))})
                   .type() == QDBusMessage::ReplyMessage;
    }
    // Uses Avahi's server states: 1 is registering, 2 running and 3 a collision of the host name.
    bool setServerState(int state)
    {
        return m_mock->control(QStringLiteral("/"), QStringLiteral("SetServerState"), {state})
                   .type() == QDBusMessage::ReplyMessage;
    }
    DBusMock& mock() { return *m_mock; }

private:
    // Private, so that an instance comes from start(), which has checked the mock; the other
    // methods dereference it without a test.
    explicit Avahi(std::unique_ptr<DBusMock> mock) : m_mock(std::move(mock)) {}
    std::unique_ptr<DBusMock> m_mock;
};

// Returns null when the service does not start or the property cannot be added. An empty name
// still creates the property, which is a different case from having no hostnamed at all.
std::unique_ptr<DBusMock> startHostnamed(const QString& prettyName)
{
    auto mock =
        DBusMock::startObject(DBusMock::Bus::System, QStringLiteral("org.freedesktop.hostname1"),
                              kHostnamePath, QStringLiteral("org.freedesktop.hostname1"));
    if (!mock)
        return nullptr;
    // AddProperty takes its value as a D-Bus variant, hence the QDBusVariant around the string.
    const QDBusMessage added = mock->control(kHostnamePath, QStringLiteral("AddProperty"),
                                             {QStringLiteral("org.freedesktop.hostname1"),
                                              QStringLiteral("PrettyHostname"),
                                              QVariant::fromValue(QDBusVariant(prettyName))});
    return added.type() == QDBusMessage::ReplyMessage ? std::move(mock) : nullptr;
}

// The complete list expected when exactly one service is announced.
QList<Service> one(const QString& name, int port)
{
    return {Service{name, kType, quint16(port)}};
}

} // namespace

// Each test starts its own daemon, and leaving the test destroys it. The publisher works
// asynchronously: an expected change is polled with waitUntil, while a change that must not happen
// gets a fixed wait before the check.
class TestDnsSd : public QObject
{
    Q_OBJECT

private slots:
    // The running server is announced on the port it really got, under the machine's pretty
    // name, and withdrawn when it stops.
    void announcedWhileRunning()
    {
        auto avahi = Avahi::start();
        QVERIFY(avahi);
        auto hostnamed = startHostnamed(QStringLiteral("Living Room Mac"));
        QVERIFY(hostnamed);
        // Declared before the harness, so it is destroyed after the manager, which keeps a plain
        // pointer to it through the platform.
        AvahiPublisher publisher(QDBusConnection::systemBus());
        Harness world;
        ServerPlatform platform;
        platform.dnsSd = &publisher;
        platform.resourceDir = world.resources.path();
        platform.hostName = QStringLiteral("testbox");
        // The platform is handed over at construction, so the harness's manager is replaced to
        // make it use the real publisher.
        world.manager =
            std::make_unique<ServerManager>(*world.settings, platform, Harness::fastTimings());

        // The configured port is taken: the server moves to the next one.
        const int configured = world.settings->port();
        // Keeps listening until the end of the test, so the configured port stays occupied
        // throughout the start.
        QTcpServer taken;
        QVERIFY(taken.listen(QHostAddress::Any, quint16(configured)));
        // The first request does not yet make the server count as running. This leaves a moment in
        // which it has a port but must not be announced, which the checks after the wait rely on.
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_OK_AFTER", "3"}});
        world.manager->start(true);
        QVERIFY(
            waitUntil([&] { return !world.fixtureEvents(QStringLiteral("request")).isEmpty(); }));
        QCOMPARE(world.manager->status().kind(), Kind::starting);
        QCOMPARE(avahi->announced(), QList<Service>{});

        QVERIFY(world.waitForStatus(Kind::running));
        // The port the server moved to is also written back to the settings.
        QCOMPARE(world.settings->port(), configured + 1);
        // The running status can come before the exchange with Avahi is finished, so the
        // announcement is awaited separately.
        QVERIFY(waitUntil([&] { return !avahi->announced().isEmpty(); }));
        QCOMPARE(avahi->announced(), one(QStringLiteral("Living Room Mac"), configured + 1));
        const QStringList groups = avahi->liveGroups();
        QCOMPARE(groups.size(), 1);
        // The call log is kept per object path, so the group's path is needed to find its
        // AddService call.
        const QList<QVariantList> added =
            avahi->mock().callsOf(groups[0], QStringLiteral("AddService"));
        QCOMPARE(added.size(), 1);
        // Every interface and protocol, no flags, the default domain and host, no TXT record.
        const QVariantList expected{-1,
                                    -1,
                                    0u,
                                    QStringLiteral("Living Room Mac"),
                                    kType,
                                    QString(),
                                    QString(),
                                    quint16(configured + 1),
                                    QVariant::fromValue(QByteArrayList())};
        QCOMPARE(added[0], expected);

        world.manager->stop();
        QVERIFY(world.waitForStatus(Kind::stopped));
        // An empty group list is stronger than an empty announcement: the group itself has to be
        // gone, not just its service.
        QVERIFY(waitUntil([&] { return avahi->liveGroups().isEmpty(); }));
        QCOMPARE(avahi->announced(), QList<Service>{});
    }

    // A crash takes the announcement down until the restarted server answers.
    void withdrawnAcrossACrash()
    {
        auto avahi = Avahi::start();
        QVERIFY(avahi);
        AvahiPublisher publisher(QDBusConnection::systemBus());
        Harness world;
        ServerPlatform platform;
        platform.dnsSd = &publisher;
        platform.resourceDir = world.resources.path();
        world.manager =
            std::make_unique<ServerManager>(*world.settings, platform, Harness::fastTimings());
        // Read once and expected again after the crash, so the restarted server has to come back
        // on the same port.
        const int port = world.settings->port();
        // Each launch of the fixture crashes after 400 ms. With the fast timings the failed status
        // and the restart follow shortly.
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_CRASH_MS", "400"}});
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        // No hostnamed runs here, so the name is avahibox, the host name of the mocked Avahi
        // daemon.
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), port); }));
        QVERIFY(world.waitForStatus(Kind::failed));
        QVERIFY(waitUntil([&] { return avahi->announced().isEmpty(); }));
        QVERIFY(world.waitForStatus(Kind::running));
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), port); }));
        // The second publication must not leave the group from before the crash beside its own.
        QCOMPARE(avahi->liveGroups().size(), 1);
    }

    // The typographic apostrophe checks that a non-ASCII name arrives unchanged. An empty pretty
    // name and a missing hostnamed both have to end at Avahi's own host name.
    void nameOfTheMachine_data()
    {
        QTest::addColumn<bool>("hostnamed");
        QTest::addColumn<QString>("pretty");
        QTest::addColumn<QString>("name");
        QTest::newRow("pretty name") << true << "Kitchen’s Mac"
                                     << "Kitchen’s Mac";
        QTest::newRow("no pretty name") << true << ""
                                        << "avahibox";
        QTest::newRow("no hostnamed") << false << ""
                                      << "avahibox";
    }
    void nameOfTheMachine()
    {
        QFETCH(bool, hostnamed);
        QFETCH(QString, pretty);
        QFETCH(QString, name);
        auto avahi = Avahi::start();
        QVERIFY(avahi);
        // Declared outside the condition so that the mock lives until the end of the test, past
        // the publisher's query.
        std::unique_ptr<DBusMock> hostname;
        if (hostnamed) {
            hostname = startHostnamed(pretty);
            QVERIFY(hostname);
        }
        // No supervisor takes part here; the publisher is driven directly with a fixed port.
        AvahiPublisher publisher(QDBusConnection::systemBus());
        publisher.publish(kType, 3000);
        QVERIFY(waitUntil([&] { return !avahi->announced().isEmpty(); }));
        QCOMPARE(avahi->announced(), one(name, 3000));
    }

    // Another machine holds the name: Avahi's alternative is taken on the same group, again
    // at a second collision.
    void collisionTakesTheAlternative()
    {
        auto avahi = Avahi::start();
        QVERIFY(avahi);
        AvahiPublisher publisher(QDBusConnection::systemBus());
        publisher.publish(kType, 3004);
        QVERIFY(waitUntil([&] { return !avahi->announced().isEmpty(); }));
        // The path is remembered because both collisions are raised on it. If the publisher
        // created a new group for the alternative, the second round would collide the wrong one
        // and the final comparison would fail.
        const QStringList groups = avahi->liveGroups();
        QCOMPARE(groups.size(), 1);

        // avahibox becomes "avahibox #2" after the first collision and "avahibox #3" after the
        // second, so the alternative is derived from the name in use and not from the original
        // one.
        for (const QString& alternative :
             {QStringLiteral("avahibox #2"), QStringLiteral("avahibox #3")}) {
            QVERIFY(avahi->collide(groups[0]));
            QVERIFY(waitUntil([&] { return avahi->announced() == one(alternative, 3004); }));
        }
        QCOMPARE(avahi->liveGroups(), groups);
    }

    // avahi-daemon restarts: the service is published again on the new daemon.
    void daemonRestart()
    {
        auto avahi = Avahi::start();
        QVERIFY(avahi);
        AvahiPublisher publisher(QDBusConnection::systemBus());
        publisher.publish(kType, 3002);
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), 3002); }));

        // The old daemon has to go first, since both use the same bus name. Assigning directly
        // would start the new one while the old one still owned it.
        avahi.reset();
        avahi = Avahi::start();
        QVERIFY(avahi);
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), 3002); }));
        // Group paths belong to one daemon, so they are read again from the new one.
        const QStringList groups = avahi->liveGroups();
        QCOMPARE(groups.size(), 1);
        // The new daemon's group is watched once: one collision, one alternative.
        QVERIFY(avahi->collide(groups[0]));
        QVERIFY(waitUntil(
            [&] { return avahi->announced() == one(QStringLiteral("avahibox #2"), 3002); }));
        // Gives a duplicate signal handler time to act. It would ask for an alternative a second
        // time and raise the count below to 2.
        QTest::qWait(200);
        QCOMPARE(avahi->mock()
                     .callsOf(QStringLiteral("/"), QStringLiteral("GetAlternativeServiceName"))
                     .size(),
                 1);

        // Withdrawn meanwhile, the service is not brought back by the next daemon.
        publisher.withdraw();
        // The withdrawal has to reach this daemon before it is taken away, so that the next one
        // starts after a completed withdrawal.
        QVERIFY(waitUntil([&] { return avahi->liveGroups().isEmpty(); }));
        avahi.reset();
        avahi = Avahi::start();
        QVERIFY(avahi);
        // Time in which a wrongly remembered service would be published on the new daemon.
        QTest::qWait(300);
        QCOMPARE(avahi->announced(), QList<Service>{});
        QVERIFY(avahi->liveGroups().isEmpty());
    }

    // Without Avahi nothing fails; an Avahi that comes later gets the service.
    void avahiAbsent()
    {
        AvahiPublisher publisher(QDBusConnection::systemBus());
        publisher.publish(kType, 3001);
        QTest::qWait(100);
        publisher.withdraw();
        // The list awaited below holds port 3003 alone, so the withdrawn 3001 must not turn up
        // once the daemon appears.
        publisher.publish(kType, 3003);
        auto avahi = Avahi::start();
        QVERIFY(avahi);
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), 3003); }));
    }

    // The daemon publishes only while it runs: a daemon still registering its host name gets
    // the service once it runs, and a daemon that leaves the running state gets it again.
    void daemonState()
    {
        auto avahi = Avahi::start(QStringLiteral("{\"State\": 1}"));
        QVERIFY(avahi);
        AvahiPublisher publisher(QDBusConnection::systemBus());
        publisher.publish(kType, 3005);
        // The publisher has time to see the daemon and its state; a publication that ignored the
        // state would show up by now.
        QTest::qWait(300);
        QCOMPARE(avahi->announced(), QList<Service>{});

        QVERIFY(avahi->setServerState(2));
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), 3005); }));

        // The host name collided on the network; the daemon picks another and runs again.
        QVERIFY(avahi->setServerState(3));
        // Without this wait the check after the return to state 2 could pass on the old
        // announcement.
        QVERIFY(waitUntil([&] { return avahi->announced().isEmpty(); }));
        QVERIFY(avahi->setServerState(2));
        QVERIFY(
            waitUntil([&] { return avahi->announced() == one(QStringLiteral("avahibox"), 3005); }));
        // Publishing again must not pile up groups: one is left after both changes of state.
        QCOMPARE(avahi->liveGroups().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDnsSd)
#include "tst_DnsSd.moc"
