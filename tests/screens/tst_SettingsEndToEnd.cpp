// The built application with its bundled media server, driven over AT-SPI as a user of a screen
// reader would: the settings page opened from the menu, a new port saved, the server on the air
// again on that port, and the window back home.
#include "app/AppProcess.h"
#include "support/TestEnvironment.h"

#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <csignal>

using namespace telvane::test;

namespace {

int freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

int healthStatus(int port)
{
    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(
        QNetworkRequest(QUrl(QStringLiteral("http://127.0.0.1:%1/api/auth/verify").arg(port))));
    waitUntil([reply] { return reply->isFinished(); }, 10000);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return status;
}

QString systemPython()
{
    // The distribution's interpreter: the AT-SPI bindings are a Debian package.
    return QStandardPaths::findExecutable(QStringLiteral("python3"), {QStringLiteral("/usr/bin")});
}

} // namespace

class TestSettingsEndToEnd : public QObject
{
    Q_OBJECT

    QProcess m_accessibilityBus;
    QProcess m_app;

    // Runs one robot command; the failure it reports, or an empty text.
    QString robot(const QStringList& arguments)
    {
        QProcess robot;
        robot.setProcessChannelMode(QProcess::MergedChannels);
        robot.start(systemPython(), QStringList{QStringLiteral(
                                        TELVANE_SOURCE_DIR "/tests/screens/settings-robot.py")} +
                                        arguments);
        if (!robot.waitForFinished(60000)) {
            robot.kill();
            robot.waitForFinished();
            return QStringLiteral("the robot did not finish: ") + arguments.join(u' ');
        }
        const QString output = QString::fromUtf8(robot.readAll()).trimmed();
        if (robot.exitStatus() != QProcess::NormalExit || robot.exitCode() != 0)
            return arguments.join(u' ') + QStringLiteral(": ") + output;
        return {};
    }

private slots:
    void initTestCase()
    {
        if (runCommand(systemPython(), {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) !=
            0)
            QSKIP("python3-pyatspi is not installed (scripts/install-deps --tests installs it)");
        // The accessibility bus of the test's session; Qt finds it through the session bus.
        m_accessibilityBus.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                                 {QStringLiteral("--launch-immediately")});
        QVERIFY(m_accessibilityBus.waitForStarted());
    }

    void cleanupTestCase()
    {
        if (m_app.state() != QProcess::NotRunning) {
            ::kill(pid_t(m_app.processId()), SIGTERM);
            if (!m_app.waitForFinished(20000))
                m_app.kill();
        }
        m_accessibilityBus.terminate();
        m_accessibilityBus.waitForFinished(5000);
    }

    void portSavedInSettingsRestartsTheServerOnIt()
    {
        const QString folder = QDir::homePath() + QStringLiteral("/Videos");
        QVERIFY(QDir().mkpath(folder));
        const int oldPort = freePort();
        int newPort = freePort();
        while (newPort == oldPort)
            newPort = freePort();
        storePreference(QStringLiteral("tl_mediaRoot"), folder);
        storePreference(QStringLiteral("tl_port"), oldPort);
        // An own key: the start goes straight to the server, with no AI token to fetch first.
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(TELVANE_APP_EXECUTABLE), {});
        QVERIFY(m_app.waitForStarted());
        QVERIFY(waitUntil([&] { return healthStatus(oldPort) == 200; }, 30000));

        // No tray here: the window's own menu button holds the application menu.
        QString failure =
            robot({QStringLiteral("menu"), QStringLiteral("Menu"), QStringLiteral("Settings…")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = robot({QStringLiteral("showing"), QStringLiteral("Save & Restart Server")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure =
            robot({QStringLiteral("set-value"), QStringLiteral("Port"), QString::number(newPort)});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        // The caption follows the field before anything is saved.
        const QString host =
            QUrl(QStringLiteral("http://%1.local/").arg(QSysInfo::machineHostName())).host();
        failure = robot({QStringLiteral("showing"),
                         QStringLiteral("Apple TV address: http://%1:%2").arg(host).arg(newPort)});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(healthStatus(newPort), 0);

        QElapsedTimer saved;
        saved.start();
        failure = robot({QStringLiteral("press"), QStringLiteral("Save & Restart Server")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QVERIFY2(waitUntil([&] { return healthStatus(newPort) == 200; }, 30000),
                 "the server did not come back on the new port");
        qInfo("on the air on the new port %lld ms after Save was pressed", saved.elapsed());
        QCOMPARE(healthStatus(oldPort), 0);
        QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
        store.sync();
        QCOMPARE(store.value(QStringLiteral("tl_port")).toInt(), newPort);

        // Home: the settings are gone and so is the frame's "Home" button.
        failure = robot({QStringLiteral("gone"), QStringLiteral("Save & Restart Server")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        failure = robot({QStringLiteral("gone"), QStringLiteral("Home")});
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
};

QTEST_GUILESS_MAIN(TestSettingsEndToEnd)
#include "tst_SettingsEndToEnd.moc"
