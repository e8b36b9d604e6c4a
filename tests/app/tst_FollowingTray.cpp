#include "app/StatusNotifierHost.h"
#include "e2e/HttpClient.h"
#include "e2e/VideoLibrary.h"
#include "station/StationProcess.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace telvane::test;

namespace {

constexpr int kPort = 3000;

int answerOnPort()
{
    return HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status;
}

} // namespace

// The tray application started while the user service runs the station: it starts no server of
// its own, and its menu and icon show and drive the service's, over the private session bus,
// with the real bundled server on a small library.
class TestFollowingTray : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        if (!qEnvironmentVariableIsSet("TELVANE_TEST_NETNS"))
            QSKIP("needs a network namespace of its own for the server's port (run-netns, root)");
        m_library = std::make_unique<VideoLibrary>(QDir::homePath() + QStringLiteral("/Videos"));
        QVERIFY(m_library->ok());
        storeStationPreferences(m_library->root(), kPort);
        QDBusConnection::sessionBus().connect(kName, kPath, kProperties,
                                              QStringLiteral("PropertiesChanged"), this,
                                              SLOT(propertiesChanged(QDBusMessage)));
        m_watcher = startWatcher();
        QVERIFY(m_watcher);
        // logind takes the service's keep-awake lock.
        m_logind = DBusMock::startTemplate(DBusMock::Bus::System, QStringLiteral("logind"),
                                           QStringLiteral("org.freedesktop.login1"));
        QVERIFY(m_logind);
        startService();
        QVERIFY2(
            waitUntil([] { return stationProperty(QStringLiteral("Status")) == "running"; }, 60000),
            m_serviceError.constData());
    }

    void cleanupTestCase()
    {
        for (QProcess* process : {m_tray.get(), m_service.get()}) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished();
            }
        }
    }

    // Started after the service, the tray starts no server and shows the service's.
    void theTrayShowsTheServicesStation()
    {
        const qint64 server = serverChild(m_service->processId());
        QVERIFY(server > 0);
        startTray();
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("On the air")); }, 15000),
                 qPrintable(toolTip()));
        QVERIFY(waitUntil([&] { return labels().contains(QStringLiteral("Stop Server")); }));
        QVERIFY2(labels().contains(QStringLiteral("Copy Address  (%1)")
                                       .arg(stationProperty(QStringLiteral("LanURL")).toString())),
                 qPrintable(labels().join('|')));
        // The tray neither runs a server nor took the name; the service's server is the one.
        QTest::qWait(1000);
        QCOMPARE(serverChild(m_tray->processId()), 0);
        QCOMPARE(qint64(QDBusConnection::sessionBus().interface()->servicePid(kName).value()),
                 m_service->processId());
        QCOMPARE(serverChild(m_service->processId()), server);
    }

    void stopAndStartFromTheTrayDriveTheService()
    {
        const qint64 server = serverChild(m_service->processId());
        QVERIFY(server > 0);
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Stop Server")));
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("Status")) == "stopped"; },
                          15000));
        QVERIFY(waitUntil([&] { return serverChild(m_service->processId()) == 0; }, 10000));
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1/cmdline").arg(server)) ||
                !QFile(QStringLiteral("/proc/%1/cmdline").arg(server)).size());
        QCOMPARE(answerOnPort(), 0);
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("Stopped")); }),
                 qPrintable(toolTip()));

        QVERIFY(waitUntil([&] { return labels().contains(QStringLiteral("Start Server")); }));
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Start Server")));
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("Status")) == "running"; },
                          60000));
        QCOMPARE(answerOnPort(), 200);
        QVERIFY(serverChild(m_service->processId()) > 0);
        QCOMPARE(serverChild(m_tray->processId()), 0);
        QVERIFY(waitUntil([&] { return toolTip().contains(QStringLiteral("On the air")); }));
    }

    // A setting the menu changes at once reaches the service: the tray writes the preference
    // file, the service reads it again.
    void keepAwakeChosenInTheTrayReachesTheService()
    {
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("KeepingAwake")) == true; },
                          10000));
        QVERIFY(waitUntil(
            [&] { return labels().contains(QStringLiteral("☕ Keeping this computer awake")); }));
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Off")));
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("KeepingAwake")) == false; },
                          10000));
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("While serving")));
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("KeepingAwake")) == true; },
                          10000));
    }

    // The server's token is had by the method alone: no property and no signal carries it.
    void theTokenIsInNoPropertyNorSignal()
    {
        m_changes.clear();
        m_tokenSignals = 0;
        QDBusConnection::sessionBus().connect(
            kName, kPath, kName, QStringLiteral("AppTokenChanged"), this, SLOT(tokenChanged()));
        // A restart is a new run with a new token.
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Stop Server")));
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("Status")) == "stopped"; },
                          15000));
        QVERIFY(waitUntil([&] { return labels().contains(QStringLiteral("Start Server")); }));
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Start Server")));
        QVERIFY(waitUntil([] { return stationProperty(QStringLiteral("Status")) == "running"; },
                          60000));
        QVERIFY(waitUntil([&] { return m_tokenSignals > 0; }));

        const QDBusReply<QString> token = QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(kName, kPath, kName, QStringLiteral("AppToken")));
        QVERIFY2(token.isValid(), qPrintable(token.error().message()));
        QCOMPARE(token.value().size(), 64);
        // The running server takes it as this machine's own.
        QFile environ(QStringLiteral("/proc/%1/environ").arg(serverChild(m_service->processId())));
        QVERIFY(environ.open(QIODevice::ReadOnly));
        QVERIFY(environ.readAll().split('\0').contains("TL_APP_TOKEN=" + token.value().toLatin1()));

        QDBusMessage getAll =
            QDBusMessage::createMethodCall(kName, kPath, kProperties, QStringLiteral("GetAll"));
        getAll << kName;
        const QDBusMessage all = QDBusConnection::sessionBus().call(getAll);
        QCOMPARE(all.type(), QDBusMessage::ReplyMessage);
        QVERIFY(!m_changes.isEmpty());
        for (const QByteArray& seen : m_changes + QList<QByteArray>{describe(all)})
            QVERIFY2(!seen.contains(token.value().toLatin1()), seen.constData());
    }

    // systemctl --user stop, then start: the tray shows the station stopped, leaves the name
    // alone so that the service gets it back, and follows it again.
    void theTrayFollowsTheServiceAcrossItsRestart()
    {
        m_service->terminate();
        QVERIFY(m_service->waitForFinished(15000));
        QCOMPARE(m_service->exitCode(), 0);
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("Stopped")); }),
                 qPrintable(toolTip()));
        QTest::qWait(500);
        QVERIFY(!QDBusConnection::sessionBus().interface()->isServiceRegistered(kName).value());
        QCOMPARE(serverChild(m_tray->processId()), 0);

        startService();
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("On the air")); }, 60000),
                 qPrintable(toolTip() + QString::fromUtf8(m_serviceError)));
        QCOMPARE(m_service->state(), QProcess::Running);
        QCOMPARE(qint64(QDBusConnection::sessionBus().interface()->servicePid(kName).value()),
                 m_service->processId());
        QCOMPARE(serverChild(m_tray->processId()), 0);
    }

    // Quitting the tray that follows sends no stop: the station stays on the air.
    void quittingTheTrayLeavesTheServiceOnTheAir()
    {
        const qint64 server = serverChild(m_service->processId());
        QVERIFY(server > 0);
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Quit Telvane Server")));
        QVERIFY(m_tray->waitForFinished(15000));
        QCOMPARE(m_tray->exitCode(), 0);
        QTest::qWait(500);
        QCOMPARE(stationProperty(QStringLiteral("Status")).toString(), QStringLiteral("running"));
        QCOMPARE(serverChild(m_service->processId()), server);
        QCOMPARE(answerOnPort(), 200);
    }

    // Once the service has gone, Start makes the following tray the station's supervisor, as
    // at a start without a service: a service started then leaves the station to it.
    void startAfterTheServiceWentMakesTheTraySupervise()
    {
        startTray();
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("On the air")); }, 15000),
                 qPrintable(toolTip()));
        m_service->terminate();
        QVERIFY(m_service->waitForFinished(15000));
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("Stopped")); }, 15000),
                 qPrintable(toolTip()));
        QCOMPARE(serverChild(m_tray->processId()), 0);
        QVERIFY(waitUntil([&] { return labels().contains(QStringLiteral("Start Server")); }));
        QVERIFY(clickMenuEntry(m_item, QStringLiteral("Start Server")));
        QVERIFY2(waitUntil([&] { return toolTip().contains(QStringLiteral("On the air")); }, 60000),
                 qPrintable(toolTip()));
        QCOMPARE(qint64(QDBusConnection::sessionBus().interface()->servicePid(kName).value()),
                 m_tray->processId());
        QVERIFY(serverChild(m_tray->processId()) > 0);
        QCOMPARE(answerOnPort(), 200);

        QProcess service;
        service.start(executable(), {QStringLiteral("--service")});
        QVERIFY(service.waitForFinished(20000));
        QCOMPARE(service.exitCode(), 75);

        m_tray->terminate();
        QVERIFY(m_tray->waitForFinished(15000));
        QCOMPARE(answerOnPort(), 0);
    }

    void propertiesChanged(const QDBusMessage& message) { m_changes << describe(message); }
    void tokenChanged() { ++m_tokenSignals; }

private:
    // Everything a message carries, as text, to look for a value in.
    static QByteArray describe(const QDBusMessage& message)
    {
        QString text;
        QDebug(&text) << message;
        return text.toUtf8();
    }

    void startService()
    {
        m_service = std::make_unique<QProcess>();
        connect(m_service.get(), &QProcess::readyReadStandardError, this,
                [this] { m_serviceError += m_service->readAllStandardError(); });
        m_service->start(executable(), {QStringLiteral("--service")});
        QVERIFY(m_service->waitForStarted());
    }

    // The login item's launch with a folder set: the menu in the tray, no window.
    void startTray()
    {
        // The item of an earlier launch is not this one's.
        m_watcher->clearCalls(kWatcherPath);
        m_tray = std::make_unique<QProcess>();
        m_tray->setProcessChannelMode(QProcess::ForwardedChannels);
        m_tray->start(executable(), {QStringLiteral("--autostart")});
        QVERIFY(m_tray->waitForStarted());
        m_item = registeredItem(*m_watcher);
        QVERIFY(!m_item.isEmpty());
    }

    QString toolTip() const
    {
        return toolTipText(itemProperties(m_item).value(QStringLiteral("ToolTip")));
    }

    QStringList labels() const
    {
        return menuLabels(
            m_item,
            itemProperties(m_item).value(QStringLiteral("Menu")).value<QDBusObjectPath>().path());
    }

    std::unique_ptr<VideoLibrary> m_library;
    std::unique_ptr<DBusMock> m_watcher;
    std::unique_ptr<DBusMock> m_logind;
    std::unique_ptr<QProcess> m_service;
    std::unique_ptr<QProcess> m_tray;
    QString m_item;
    QByteArray m_serviceError;
    QList<QByteArray> m_changes;
    int m_tokenSignals = 0;
};

QTEST_GUILESS_MAIN(TestFollowingTray)
#include "tst_FollowingTray.moc"
