// A Secret Service that takes its bus name and then never answers, and one that is not there
// at all, each on a session bus of this test's own.
#include "platform/LibsecretStore.h"
#include "settings/Keychain.h"
#include "support/HungSecretService.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {} // namespace

class TestSecretStoreHung : public QObject
{
    Q_OBJECT

    HungSecretService m_world;

private slots:
    void initTestCase() { QVERIFY(m_world.startBus()); }

    // Each given-up call says so in exactly one line: any other warning fails the test.
    void init() { QTest::failOnWarning(QRegularExpression(QStringLiteral("."))); }

    void absentServiceReadsAsNoValue()
    {
        // Nothing owns the name: libsecret fails at once, well within the bound.
        LibsecretStore store;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("load of tl_aiToken failed"));
        QCOMPARE(store.load(QStringLiteral("tl_aiToken")), std::nullopt);
        // No Secret Service on the bus and none it could start: nothing is stored, which the
        // settings may take as known, unlike a service that does not answer (below).
        QHash<QString, QString> values;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("load of every account failed"));
        QVERIFY(store.lookupAll({QStringLiteral("tl_aiToken")}, &values));
        QVERIFY(values.isEmpty());
    }

    void hungServiceIsGivenUp()
    {
        QVERIFY(m_world.startService());

        LibsecretStore store;
        Keychain keychain(&store);
        QElapsedTimer clock;
        const QRegularExpression warning("Secret store did not answer within 2000 ms");

        clock.start();
        QTest::ignoreMessage(QtWarningMsg, warning);
        QCOMPARE(keychain.load(QStringLiteral("tl_nextAuthSecret")), std::nullopt);
        const qint64 loadMs = clock.elapsed();

        // A save is one bounded call that fails. The service has not answered, so the save waits
        // only the short bound.
        clock.restart();
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not answer within 250 ms"));
        QVERIFY(!keychain.save(QStringLiteral("secret"), QStringLiteral("tl_aiToken")));
        const qint64 saveMs = clock.elapsed();

        // What a start does: load every other secret. It must not stall for 2 s each.
        clock.restart();
        const QStringList accounts{QStringLiteral("tl_viewerPassword"),
                                   QStringLiteral("tl_anthropicKey"), QStringLiteral("tl_tmdbKey"),
                                   QStringLiteral("tl_ftpPassword")};
        for (const QString& account : accounts) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not answer within 250 ms"));
            QCOMPARE(keychain.load(account), std::nullopt);
        }
        const qint64 restMs = clock.elapsed();

        QHash<QString, QString> values;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("did not answer within 250 ms"));
        QVERIFY(!store.lookupAll(accounts, &values));

        qInfo("load gave up after %lld ms, save after %lld ms, four loads after %lld ms", loadMs,
              saveMs, restMs);
        // Unbounded, each of these calls would block for close to a minute.
        QVERIFY2(loadMs >= 1900 && loadMs < 4000, qPrintable(QString::number(loadMs)));
        QVERIFY2(saveMs >= 200 && saveMs < 1000, qPrintable(QString::number(saveMs)));
        QVERIFY2(restMs >= 800 && restMs < 2500, qPrintable(QString::number(restMs)));
    }
};

QTEST_GUILESS_MAIN(TestSecretStoreHung)
#include "tst_SecretStoreHung.moc"
