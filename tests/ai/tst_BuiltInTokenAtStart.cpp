// When a server start asks the AI proxy service for a token: at the first start of a run without
// an own key, and at later starts only while no token could be had.
#include "FakeProxy.h"
#include "supervision/Harness.h"

#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

// Each row takes one harness through start, stop and start again, against a fake proxy that
// answers with the row's status codes. The proxy's request list is compared after each start,
// which shows whether that start asked and in which order the usage check and the registration
// came.
class TestBuiltInTokenAtStart : public QObject
{
    Q_OBJECT

private slots:
    void provisionsOncePerRunUnlessStillWithoutToken_data()
    {
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("usageStatus");
        QTest::addColumn<QString>("registerStatus");
        QTest::addColumn<QStringList>("first");
        // The proxy's list is not cleared between the starts, so this column holds the requests of
        // both. Equal columns mean the second start asked nothing; in the row with an empty token
        // and status 500, one registration grows to two.
        QTest::addColumn<QStringList>("second");
        QTest::addColumn<QString>("tokenAfter");

        const QString usage = QStringLiteral("GET /api/ai-proxy/usage");
        const QString registration = QStringLiteral("POST /api/ai-proxy/register");
        QTest::newRow("own key: never") << "sk-own"
                                        << ""
                                        << "200"
                                        << "200" << QStringList{} << QStringList{} << "";
        QTest::newRow("accepted token: checked once")
            << ""
            << "tok-old"
            << "200"
            << "200" << QStringList{usage} << QStringList{usage} << "tok-old";
        QTest::newRow("registered: once")
            << ""
            << ""
            << "200"
            << "200" << QStringList{registration} << QStringList{registration} << "tok-new";
        QTest::newRow("no token had: again at the next start")
            << ""
            << ""
            << "200"
            << "500" << QStringList{registration} << QStringList{registration, registration} << "";
        // The rejected token is still a token: the next start does not ask again.
        QTest::newRow("rejected, registration refused: once")
            << ""
            << "tok-old"
            << "401"
            << "500" << QStringList{usage, registration} << QStringList{usage, registration}
            << "tok-old";
    }
    void provisionsOncePerRunUnlessStillWithoutToken()
    {
        QFETCH(QString, ownKey);
        QFETCH(QString, token);
        QFETCH(QString, usageStatus);
        QFETCH(QString, registerStatus);
        QFETCH(QStringList, first);
        QFETCH(QStringList, second);
        QFETCH(QString, tokenAfter);

        FakeProxy proxy({{QStringLiteral("AI_USAGE_STATUS"), usageStatus},
                         {QStringLiteral("AI_REGISTER_STATUS"), registerStatus}});
        QVERIFY(proxy.port() > 0);
        Harness world;
        FixtureMode fixture("healthy");
        // The address has to be set before the first start, so that its requests reach the fake
        // proxy and can be counted.
        world.settings->defaults().setValue(QStringLiteral("tl_aiServiceURL"),
                                            proxy.base().toString());
        world.settings->setAnthropicKey(ownKey);
        world.settings->setAiToken(token);

        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        // Nothing waits beyond the running status, so a start's requests must have reached the
        // proxy by the time the server counts as running.
        QCOMPARE(proxy.requests(), first);
        // Compared after the first start only. A refused registration leaves the stored token
        // alone: with 401 and 500, tok-old is still there.
        QCOMPARE(world.settings->aiToken(), tokenAfter);

        world.manager->stop();
        QVERIFY(world.waitForStatus(Kind::stopped));
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QCOMPARE(proxy.requests(), second);
        // Two launches prove that the second start really brought the server up, so an unchanged
        // request list cannot come from a start that never happened.
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestBuiltInTokenAtStart)
#include "tst_BuiltInTokenAtStart.moc"
