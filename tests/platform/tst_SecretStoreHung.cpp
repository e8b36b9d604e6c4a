// A Secret Service that takes its bus name and then never answers, and one that is not there
// at all, each on a session bus of this test's own.
#include "platform/LibsecretStore.h"
#include "settings/Keychain.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;

namespace {

// Owns the name and then sleeps: requests queue up and no reply ever comes.
const char* const kHungService = R"(
import dbus, sys, time
bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("ready", flush=True)
time.sleep(600)
)";

} // namespace

class TestSecretStoreHung : public QObject
{
    Q_OBJECT

    QProcess m_bus;
    QProcess m_service;

private slots:
    void initTestCase()
    {
        // GLib keeps its first session bus connection for the life of the process, so the bus
        // must be in place before the first libsecret call.
        // A bus without service files: nothing can be started on demand.
        m_bus.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=" TELVANE_SOURCE_DIR "/tests/support/private-bus.conf"),
             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        QVERIFY(m_bus.waitForReadyRead(5000));
        const QByteArray address = m_bus.readLine().trimmed();
        QVERIFY(!address.isEmpty());
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
    }

    // Each given-up call says so in exactly one line: any other warning fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void cleanupTestCase()
    {
        m_service.kill();
        m_service.waitForFinished();
        m_bus.kill();
        m_bus.waitForFinished();
    }

    void absentServiceReadsAsNoValue()
    {
        // Nothing owns the name: libsecret fails at once, well within the bound.
        LibsecretStore store;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("load of tl_aiToken failed"));
        QCOMPARE(store.load(QStringLiteral("tl_aiToken")), std::nullopt);
    }

    void hungServiceIsGivenUp()
    {
        m_service.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QString::fromUtf8(kHungService)});
        QVERIFY(m_service.waitForReadyRead(10000));
        QCOMPARE(m_service.readLine().trimmed(), QByteArray("ready"));

        LibsecretStore store;
        Keychain keychain(&store);
        QElapsedTimer clock;
        const QRegularExpression warning("Secret store did not answer within 2000 ms");

        clock.start();
        QTest::ignoreMessage(QtWarningMsg, warning);
        QCOMPARE(keychain.load(QStringLiteral("tl_nextAuthSecret")), std::nullopt);
        const qint64 loadMs = clock.elapsed();

        // A save removes first: one bounded call that fails, no second wait.
        clock.restart();
        QTest::ignoreMessage(QtWarningMsg, warning);
        QVERIFY(!keychain.save(QStringLiteral("secret"), QStringLiteral("tl_aiToken")));
        const qint64 saveMs = clock.elapsed();

        qInfo("load gave up after %lld ms, save after %lld ms", loadMs, saveMs);
        // Unbounded, each of these calls would block for close to a minute.
        QVERIFY2(loadMs >= 1900 && loadMs < 4000, qPrintable(QString::number(loadMs)));
        QVERIFY2(saveMs >= 1900 && saveMs < 4000, qPrintable(QString::number(saveMs)));
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreHung)
#include "tst_SecretStoreHung.moc"
