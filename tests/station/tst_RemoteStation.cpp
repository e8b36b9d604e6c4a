// The station's object on the bus and the station that follows it from another connection:
// a supervisor stand-in behind the real StationBus, RemoteStation on the private session bus.
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "station/RemoteStation.h"
#include "station/StationBus.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <atomic>
#include <thread>
#include <unistd.h>

using namespace telvane;
using namespace telvane::test;

namespace {

const QString kName = QLatin1String(StationBus::serviceName);
const QString kPath = QLatin1String(StationBus::objectPath);
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

// What a supervisor shows, set by the test; the controls are noted in the order they came.
class FakeStation : public Station
{
public:
    Status m_status = Status::running();
    KeyringWait m_wait = KeyringWait::none;
    bool m_restartPending = false;
    std::optional<QString> m_notice;
    bool m_awake = false;
    bool m_battery = false;
    QByteArray m_token;
    QStringList m_calls;
    std::function<void()> m_onReload;

    Status status() const override { return m_status; }
    KeyringWait keyringWait() const override { return m_wait; }
    bool restartPending() const override { return m_restartPending; }
    std::optional<QString> portNotice() const override { return m_notice; }
    void clearPortNotice() override { m_calls << QStringLiteral("clearPortNotice"); }
    bool keepingAwake() const override { return m_awake; }
    bool hasBattery() const override { return m_battery; }
    QUrl localURL() const override { return QUrl(QStringLiteral("http://127.0.0.1:3000")); }
    QString lanURL() const override { return QStringLiteral("http://box.local:3000"); }
    QByteArray appToken() const override { return m_token; }
    void start() override { m_calls << QStringLiteral("start"); }
    void stop() override { m_calls << QStringLiteral("stop"); }
    void restart() override { m_calls << QStringLiteral("restart"); }
    void reload() override
    {
        m_calls << QStringLiteral("reload");
        if (m_onReload)
            m_onReload();
    }
};

// A secret store that takes its time over every save, as a keyring that prompts or is busy.
class SlowStore : public SecretStore
{
public:
    std::atomic<int> saved = 0;
    bool save(const QString&, const QString&, QString* = nullptr) override
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        ++saved;
        return true;
    }
    Lookup lookup(const QString&, QString*) override { return Lookup::missing; }
    bool remove(const QString&, QString* = nullptr) override { return true; }
};

} // namespace

class TestRemoteStation : public QObject
{
    Q_OBJECT

    // The supervisor's own connection, apart from the one RemoteStation uses; a new one each
    // time, as a process of its own would have.
    QDBusConnection supervisorBus()
    {
        const QString name = QStringLiteral("supervisor%1").arg(++m_connections);
        m_names << name;
        return QDBusConnection::connectToBus(QDBusConnection::SessionBus, name);
    }

    void leaveBus()
    {
        for (const QString& name : std::exchange(m_names, {}))
            QDBusConnection::disconnectFromBus(name);
    }

    // A call answered by an object of this thread: waited for with the event loop turning.
    static QDBusMessage callTurning(const QDBusConnection& bus, const QDBusMessage& message)
    {
        QDBusPendingCall pending = bus.asyncCall(message);
        waitUntil([&] { return pending.isFinished(); }, 10000);
        return pending.reply();
    }

    int m_connections = 0;
    QStringList m_names;

private slots:
    void cleanup() { leaveBus(); }

    void followsTheSupervisorsValuesAndNoOneElses()
    {
        FakeStation fake;
        AppSettings settings{SettingsPlatform{}};
        StationBus bus(fake, settings, {});
        QVERIFY(bus.claim(supervisorBus()));

        RemoteStation remote(QDBusConnection::sessionBus());
        // Before the bus has answered the station is on its way, not off.
        QCOMPARE(remote.status(), Station::Status::starting());
        QVERIFY(waitUntil([&] { return remote.known(); }));
        QVERIFY(remote.present());
        QCOMPARE(remote.status(), Station::Status::running());
        QCOMPARE(remote.lanURL(), QStringLiteral("http://box.local:3000"));
        QCOMPARE(remote.localURL(), QUrl(QStringLiteral("http://127.0.0.1:3000")));
        QCOMPARE(remote.portNotice(), std::nullopt);

        QSignalSpy status(&remote, &Station::statusChanged);
        QSignalSpy awake(&remote, &Station::keepingAwakeChanged);
        QSignalSpy notice(&remote, &Station::portNoticeChanged);
        QSignalSpy power(&remote, &Station::powerSourceChanged);
        fake.m_status = Station::Status::failed(QStringLiteral("Server stopped unexpectedly."));
        fake.m_restartPending = true;
        emit fake.statusChanged();
        fake.m_awake = true;
        emit fake.keepingAwakeChanged();
        fake.m_notice = QStringLiteral("Port 3000 was taken, so the server uses 3001.");
        emit fake.portNoticeChanged();
        fake.m_battery = true;
        emit fake.powerSourceChanged();
        QVERIFY(waitUntil([&] { return !power.isEmpty(); }));
        QCOMPARE(remote.status(),
                 Station::Status::failed(QStringLiteral("Server stopped unexpectedly.")));
        QVERIFY(remote.restartPending());
        QVERIFY(remote.keepingAwake());
        QVERIFY(remote.hasBattery());
        QCOMPARE(remote.portNotice(),
                 std::optional(QStringLiteral("Port 3000 was taken, so the server uses 3001.")));
        QVERIFY(!status.isEmpty() && !awake.isEmpty() && !notice.isEmpty());

        fake.m_status = Station::Status::starting();
        fake.m_wait = Station::KeyringWait::waiting;
        emit fake.statusChanged();
        QVERIFY(waitUntil([&] { return remote.keyringWait() == Station::KeyringWait::waiting; }));
        QCOMPARE(remote.status(), Station::Status::starting());

        // Another peer's PropertiesChanged for the same object says nothing of the station.
        QDBusConnection peer =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("peer"));
        QDBusMessage spoof =
            QDBusMessage::createSignal(kPath, kProperties, QStringLiteral("PropertiesChanged"));
        spoof << kName << QVariantMap{{QStringLiteral("Status"), QStringLiteral("stopped")}}
              << QStringList();
        QVERIFY(peer.send(spoof));
        QTest::qWait(300);
        QCOMPARE(remote.status(), Station::Status::starting());
        QDBusConnection::disconnectFromBus(QStringLiteral("peer"));
    }

    // The token is had from the method, again after each new run; no property holds it.
    void theTokenComesByTheMethodAlone()
    {
        FakeStation fake;
        fake.m_token = "first-run-token";
        AppSettings settings{SettingsPlatform{}};
        StationBus bus(fake, settings, {});
        QVERIFY(bus.claim(supervisorBus()));
        RemoteStation remote(QDBusConnection::sessionBus());
        QVERIFY(waitUntil([&] { return remote.appToken() == "first-run-token"; }));

        QSignalSpy changed(&remote, &Station::appTokenChanged);
        fake.m_token = "second-run-token";
        emit fake.appTokenChanged();
        QVERIFY(waitUntil([&] { return remote.appToken() == "second-run-token"; }));
        QCOMPARE(changed.size(), 1);

        QDBusMessage getAll =
            QDBusMessage::createMethodCall(kName, kPath, kProperties, QStringLiteral("GetAll"));
        getAll << kName;
        const QDBusReply<QVariantMap> all = callTurning(QDBusConnection::sessionBus(), getAll);
        QVERIFY(all.isValid());
        QVERIFY(all.value().contains(QStringLiteral("Status")));
        for (const QVariant& value : all.value())
            QVERIFY(!value.toString().contains(QStringLiteral("run-token")));
    }

    // Save & Restart Server: the supervisor hears Reload only once the secrets saved before it
    // have reached the store, and Restart after it.
    void controlsComeInOrderAndAReloadAfterTheSecretsSaved()
    {
        FakeStation fake;
        AppSettings supervisorSettings{SettingsPlatform{}};
        StationBus bus(fake, supervisorSettings, [&fake] { fake.reload(); });
        QVERIFY(bus.claim(supervisorBus()));

        SlowStore store;
        Keychain keychain(&store);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        AppSettings settings(platform);
        RemoteStation remote(QDBusConnection::sessionBus(), &settings);
        QVERIFY(waitUntil([&] { return remote.known(); }));

        int savedAtReload = -1;
        fake.m_onReload = [&] {
            savedAtReload = store.saved;
        };
        settings.setViewerPassword(QStringLiteral("new door"));
        settings.setTmdbKey(QStringLiteral("new key"));
        remote.reload();
        remote.restart();
        remote.stop();
        remote.start();
        remote.clearPortNotice();
        QVERIFY2(waitUntil([&] { return fake.m_calls.size() == 5; }, 10000),
                 qPrintable(fake.m_calls.join(QLatin1Char(','))));
        QCOMPARE(fake.m_calls,
                 (QStringList{"reload", "restart", "stop", "start", "clearPortNotice"}));
        // Both, and whatever the model saved of its own before them.
        QVERIFY(savedAtReload >= 2);
        QCOMPARE(savedAtReload, int(store.saved));
    }

    // A supervisor that leaves (the service stopped, or restarting) leaves the station stopped
    // and the name free; the next one is followed.
    void aSupervisorThatLeavesLeavesTheStationStopped()
    {
        FakeStation fake;
        AppSettings settings{SettingsPlatform{}};
        auto bus = std::make_unique<StationBus>(fake, settings, std::function<void()>());
        QVERIFY(bus->claim(supervisorBus()));
        RemoteStation remote(QDBusConnection::sessionBus());
        QVERIFY(waitUntil([&] { return remote.status() == Station::Status::running(); }));

        QSignalSpy presence(&remote, &RemoteStation::presenceChanged);
        bus.reset();
        leaveBus();
        QVERIFY(waitUntil([&] { return !remote.present(); }));
        QCOMPARE(remote.status(), Station::Status::stopped());
        QCOMPARE(presence.size(), 1);

        fake.m_status = Station::Status::starting();
        bus = std::make_unique<StationBus>(fake, settings, std::function<void()>());
        QVERIFY(bus->claim(supervisorBus()));
        QVERIFY(waitUntil([&] { return remote.status() == Station::Status::starting(); }));
        QVERIFY(remote.present());
        QCOMPARE(presence.size(), 2);
    }

    // On a bus that lets other users in (the session bus does not), the token still goes to
    // the supervisor's own user alone.
    void theTokenIsRefusedToAnotherUser()
    {
        if (::geteuid() != 0)
            QSKIP("a call as another user needs root");
        FakeStation fake;
        fake.m_token = "own-users-token";
        AppSettings settings{SettingsPlatform{}};
        StationBus bus(fake, settings, {});
        QVERIFY(bus.claim(QDBusConnection::systemBus()));

        const QDBusReply<QString> own = callTurning(
            QDBusConnection::systemBus(),
            QDBusMessage::createMethodCall(kName, kPath, kName, QStringLiteral("AppToken")));
        QCOMPARE(own.value(), QStringLiteral("own-users-token"));

        QProcess other;
        other.start(QStringLiteral("setpriv"),
                    {QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                     QStringLiteral("--clear-groups"), QStringLiteral("dbus-send"),
                     QStringLiteral("--system"), QStringLiteral("--print-reply"),
                     QStringLiteral("--dest=") + kName, kPath,
                     kName + QStringLiteral(".AppToken")});
        // The supervisor answers on this thread's event loop.
        QVERIFY(waitUntil([&] { return other.state() == QProcess::NotRunning; }, 10000));
        const QByteArray said = other.readAllStandardOutput() + other.readAllStandardError();
        QVERIFY2(said.contains("org.freedesktop.DBus.Error.AccessDenied"), said.constData());
        QVERIFY(!said.contains("own-users-token"));
    }
};

QTEST_GUILESS_MAIN(TestRemoteStation)
#include "tst_RemoteStation.moc"
