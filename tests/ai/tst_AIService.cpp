// The AI proxy client and the token provisioning against a local stand-in for the service.
#include "FakeProxy.h"
#include "ai/AIService.h"
#include "ai/BuiltInClaude.h"
#include "platform/LibsecretStore.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>
#include <optional>
#include <qcorotask.h>

using namespace telvane;
using namespace telvane::test;

namespace {

// The form in which FakeProxy::requests() gives a request: method, a space, then the path the peer
// saw. These two fit a base address with no path of its own; baseAddress() builds its lines with
// the prefix in front.
const QString usage = QStringLiteral("GET /api/ai-proxy/usage");
const QString registration = QStringLiteral("POST /api/ai-proxy/register");

// The stand-in's answers, by the names of its environment.
using Answers = QList<QPair<QString, QString>>;

// A loopback port that nothing listens on.
int closedPort()
{
    // Listening without naming a port lets the system pick a free one. The number is read before
    // the server goes out of scope and closes, so a connection made afterwards is refused at once
    // instead of hanging.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return server.serverPort();
}

// A settings model on the real secret store of this test's private session bus.
struct World
{
    // Members are built in this order and destroyed in reverse: the keychain points at the store,
    // and load() hands out a pointer to the keychain. The settings must therefore stay last, so
    // that they are made after both and are gone before them.
    SettingsHome home;
    LibsecretStore store;
    Keychain keychain{&store};
    std::unique_ptr<AppSettings> settings = load();

    // Builds a further model on the same keychain, separate from the one in `settings`. Tests call
    // it again on each poll to see what a new run would read, since an existing model could merely
    // show the token it holds in memory.
    std::unique_ptr<AppSettings> load()
    {
        SettingsPlatform platform;
        platform.keychain = &keychain;
        return std::make_unique<AppSettings>(platform);
    }
};

// The provisioning as the application runs it, with the client program of this build.
void prepare(AppSettings& settings,
             const QString& client = QStringLiteral(TELVANE_BUILD_MODULEDIR "/telvane-ai-client"))
{
    // Runs an event loop until the coroutine has finished, so callers can look at the settings,
    // the requests and the elapsed time as soon as this returns.
    QCoro::waitFor(AIService::prepareBuiltInClaude(settings, client));
}

} // namespace

// Covers two layers. The tests that go through prepare() run the whole provisioning: ask about a
// stored token, register where there is none or it was rejected, and store the result. The others
// call check(), registerInstallation() or baseURL() directly, for their status mapping, time bound
// and choice of address. Each test starts its own FakeProxy where it needs one, so the recorded
// requests belong to that test alone.
class TestAIService : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the token stored beforehand, the peer's answers, and then what must follow:
    // the requests in order and the token held at the end. An empty `stored` means no token yet,
    // and such rows expect no usage request, because there is nothing to check.
    void provisioning_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("usageStatus");
        QTest::addColumn<QString>("registerStatus");
        QTest::addColumn<QString>("registerBody");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<QString>("token");

        const QString fresh = QStringLiteral(R"({"token":"tok-new"})");
        QTest::newRow("none yet: registers")
            << ""
            << "200"
            << "200" << fresh << QStringList{registration} << "tok-new";
        QTest::newRow("none yet: empty token in the answer")
            << ""
            << "200"
            << "200"
            << R"({"token":""})" << QStringList{registration} << "";
        // The body holds a usable token here, so only the status can be the reason it is turned
        // down: registration counts with exactly 200, not with any 2xx.
        QTest::newRow("none yet: a 201 is not accepted")
            << ""
            << "200"
            << "201" << fresh << QStringList{registration} << "";
        QTest::newRow("none yet: refused") << ""
                                           << "200"
                                           << "500" << fresh << QStringList{registration} << "";
        QTest::newRow("none yet: not an object")
            << ""
            << "200"
            << "200"
            << R"(["tok-new"])" << QStringList{registration} << "";
        QTest::newRow("none yet: token not a text")
            << ""
            << "200"
            << "200"
            << R"({"token":7})" << QStringList{registration} << "";
        QTest::newRow("none yet: not JSON") << ""
                                            << "200"
                                            << "200"
                                            << "tok-new" << QStringList{registration} << "";
        QTest::newRow("accepted: kept") << "tok-old"
                                        << "200"
                                        << "200" << fresh << QStringList{usage} << "tok-old";
        QTest::newRow("rejected: registers again")
            << "tok-old"
            << "401"
            << "200" << fresh << QStringList{usage, registration} << "tok-new";
        // A rejected token is replaced only once a new one has arrived. With usage answering 401
        // and registration 500, both requests are made and tok-old stays, so a failing service
        // never leaves the settings without a token.
        QTest::newRow("rejected, registration refused: kept")
            << "tok-old"
            << "401"
            << "500" << fresh << QStringList{usage, registration} << "tok-old";
        QTest::newRow("service failing: kept") << "tok-old"
                                               << "500"
                                               << "200" << fresh << QStringList{usage} << "tok-old";
        // Only 401 leads to a new registration. A 403 is treated like a 500: one usage request, no
        // registration, and the old token stays.
        QTest::newRow("forbidden is not a rejection")
            << "tok-old"
            << "403"
            << "200" << fresh << QStringList{usage} << "tok-old";
    }
    void provisioning()
    {
        QFETCH(QString, stored);
        QFETCH(QString, usageStatus);
        QFETCH(QString, registerStatus);
        QFETCH(QString, registerBody);
        QFETCH(QStringList, requests);
        QFETCH(QString, token);

        FakeProxy proxy({{QStringLiteral("AI_USAGE_STATUS"), usageStatus},
                         {QStringLiteral("AI_REGISTER_STATUS"), registerStatus},
                         {QStringLiteral("AI_REGISTER_BODY"), registerBody}});
        // The port stays 0 when the peer did not start or never printed its PORT line. Without
        // this stop, the rows that expect a kept token would fail later with a misleading message
        // about requests.
        QVERIFY(proxy.port() > 0);
        World world;
        world.settings->defaults().setValue(QStringLiteral("tl_aiServiceURL"),
                                            proxy.base().toString());
        world.settings->setAiToken(stored);
        // Connected after the stored token is set, so that the change made by the setup is not
        // counted.
        int published = 0;
        connect(world.settings.get(), &AppSettings::aiTokenChanged, this, [&] { ++published; });

        prepare(*world.settings);

        QCOMPARE(proxy.requests(), requests);
        for (const QJsonObject& request : proxy.records()) {
            // The method tells the two requests apart: the usage check is the GET and must carry
            // the stored token as its key, while the registration must carry none.
            const bool isUsage = request.value(QStringLiteral("method")) == QStringLiteral("GET");
            const QJsonValue key = request.value(QStringLiteral("key"));
            // isNull() holds for a JSON null but not for a field that is absent, so a record
            // lacking the key field altogether fails here too.
            QVERIFY2(isUsage ? key.toString() == stored : key.isNull(),
                     qPrintable(key.toVariant().toString()));
            QCOMPARE(request.value(QStringLiteral("length")).toInt(), 0);
            // Nothing is sent, so no kind of body is named.
            const QJsonValue type = request.value(QStringLiteral("contentType"));
            QVERIFY2(type.isNull(), qPrintable(type.toString()));
        }
        QCOMPARE(world.settings->aiToken(), token);
        // The signal must come once for a real change and not at all otherwise: tok-old to tok-new
        // gives 1; tok-old kept, or an empty token after a failed first registration, gives 0.
        QCOMPARE(published, token != stored ? 1 : 0);
        // The token reaches the secret store (from the saves' own thread): the next run of the
        // application starts with it.
        QVERIFY(waitUntil([&] { return world.load()->aiToken() == token; }));
    }

    // A check that cannot be made leaves the stored token as it is, and gives up within its
    // bound: at once where nothing can be asked, after the real ten seconds where the peer takes
    // the request and never answers.
    void aCheckThatCannotBeMadeKeepsTheToken_data()
    {
        // The stand-in's answers; none: no service at all, only a closed port.
        QTest::addColumn<Answers>("service");
        QTest::addColumn<bool>("clientRuns");
        QTest::addColumn<QStringList>("requests");
        QTest::addColumn<int>("atLeastMs");
        QTest::addColumn<int>("beforeMs");

        QTest::newRow("service unreachable") << Answers{} << true << QStringList{} << 0 << 5000;
        // A rejection that would register anew, were the client able to ask.
        QTest::newRow("client cannot run")
            << Answers{{QStringLiteral("AI_USAGE_STATUS"), QStringLiteral("401")}} << false
            << QStringList{} << 0 << 5000;
        // The lower limit sits half a second under the ten-second bound to allow for timer
        // tolerance, and the upper one leaves room for a slow machine. Only the usage request is
        // expected: a check that ran out of time is no rejection, so no registration follows.
        QTest::newRow("service silent")
            << Answers{{QStringLiteral("AI_SILENT"), QStringLiteral("1")}} << true
            << QStringList{usage} << 9500 << 20000;
    }
    void aCheckThatCannotBeMadeKeepsTheToken()
    {
        QFETCH(Answers, service);
        QFETCH(bool, clientRuns);
        QFETCH(QStringList, requests);
        QFETCH(int, atLeastMs);
        QFETCH(int, beforeMs);

        // Stays empty in the row with no answers; the address below then points at a closed port.
        std::optional<FakeProxy> proxy;
        if (!service.isEmpty()) {
            proxy.emplace(service);
            QVERIFY(proxy->port() > 0);
        }
        World world;
        world.settings->defaults().setValue(
            QStringLiteral("tl_aiServiceURL"),
            proxy ? proxy->base().toString()
                  : QStringLiteral("http://127.0.0.1:%1").arg(closedPort()));
        world.settings->setAiToken(QStringLiteral("tok-old"));
        QElapsedTimer clock;
        clock.start();
        // The path in the temporary directory names a program that does not exist, so starting the
        // client fails.
        if (clientRuns)
            prepare(*world.settings);
        else
            prepare(*world.settings, QDir::temp().filePath(QStringLiteral("no-such-ai-client")));
        const qint64 elapsed = clock.elapsed();
        // A server start waits for this.
        QVERIFY2(elapsed >= atLeastMs && elapsed < beforeMs, qPrintable(QString::number(elapsed)));
        // In the row where the client cannot run, the peer is up and would answer 401, so an empty
        // list shows that nothing was asked by another route.
        if (proxy)
            QCOMPARE(proxy->requests(), requests);
        QCOMPARE(world.settings->aiToken(), QStringLiteral("tok-old"));
        // Saves reach the keyring from their own thread: the next run finds the token once the
        // save is in.
        QVERIFY(waitUntil([&] { return world.load()->aiToken() == QStringLiteral("tok-old"); }));
    }

    // Calls the client functions in this process with a bound of 300 ms each. Two waits take about
    // 600 ms, far below the 5000 allowed, which would be exceeded if the ten-second bound applied
    // instead.
    void shortBoundGivesUpOnASilentPeer()
    {
        FakeProxy proxy({{QStringLiteral("AI_SILENT"), QStringLiteral("1")}});
        QVERIFY(proxy.port() > 0);
        QNetworkAccessManager network;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(QCoro::waitFor(AIService::check(network, proxy.base(), QStringLiteral("t"), 300)),
                 AIService::TokenState::unavailable);
        // No answer gives no token, rather than an empty one.
        QCOMPARE(QCoro::waitFor(AIService::registerInstallation(network, proxy.base(), 300)),
                 std::nullopt);
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        // Both requests did reach the peer, so the results above come from the time limit and not
        // from a failed connection.
        QCOMPARE(proxy.requests(), (QStringList{usage, registration}));
    }

    // Three outcomes are told apart: 200 is valid, 401 is invalid, anything else says nothing
    // about the token. The 204 row shows that another success status is not taken for 200.
    void checkMapsTheStatus_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<AIService::TokenState>("state");
        QTest::newRow("200") << "200" << AIService::TokenState::valid;
        QTest::newRow("401") << "401" << AIService::TokenState::invalid;
        QTest::newRow("204") << "204" << AIService::TokenState::unavailable;
        QTest::newRow("500") << "500" << AIService::TokenState::unavailable;
    }
    void checkMapsTheStatus()
    {
        QFETCH(QString, status);
        QFETCH(AIService::TokenState, state);
        FakeProxy proxy({{QStringLiteral("AI_USAGE_STATUS"), status}});
        QNetworkAccessManager network;
        QCOMPARE(QCoro::waitFor(AIService::check(network, proxy.base(), QStringLiteral("t"))),
                 state);
    }

    // The configured address may carry a path, which must come before the service's own. A
    // trailing slash is dropped, so "/edge/v2/" gives "/edge/v2/api/ai-proxy/usage" with no
    // doubled slash, and "/" counts as no path.
    void baseAddress_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("no path") << ""
                                 << "";
        QTest::newRow("root") << "/"
                              << "";
        QTest::newRow("a path") << "/edge/v2"
                                << "/edge/v2";
        QTest::newRow("a path with a slash") << "/edge/v2/"
                                             << "/edge/v2";
    }
    void baseAddress()
    {
        QFETCH(QString, path);
        QFETCH(QString, prefix);
        // A 401 makes one run ask for both usage and registration, so both addresses are checked
        // together.
        FakeProxy proxy({{QStringLiteral("AI_USAGE_STATUS"), QStringLiteral("401")}});
        QVERIFY(proxy.port() > 0);
        World world;
        world.settings->defaults().setValue(QStringLiteral("tl_aiServiceURL"),
                                            proxy.base(path).toString());
        world.settings->setAiToken(QStringLiteral("tok-old"));
        prepare(*world.settings);
        QCOMPARE(proxy.requests(),
                 (QStringList{QStringLiteral("GET %1/api/ai-proxy/usage").arg(prefix),
                              QStringLiteral("POST %1/api/ai-proxy/register").arg(prefix)}));
        // The address given out for the proxy must be built from the same setting by the same
        // slash rule as the requests.
        QCOMPARE(AIService::proxyURL(world.settings->defaults()),
                 proxy.base(prefix + QStringLiteral("/api/ai-proxy")));
    }

    // A preference counts only when it is a URL with a host; otherwise the built-in address is
    // used. The "set" row also shows that port and path are kept as written.
    void builtInAddressUnlessAURLIsSet_data()
    {
        QTest::addColumn<QVariant>("preference");
        QTest::addColumn<QUrl>("base");
        const QUrl builtIn = AIService::defaultURL();
        QTest::newRow("absent") << QVariant() << builtIn;
        QTest::newRow("not a URL") << QVariant(QStringLiteral("not a url")) << builtIn;
        QTest::newRow("no host") << QVariant(QStringLiteral("http://")) << builtIn;
        QTest::newRow("set") << QVariant(QStringLiteral("http://127.0.0.1:8123/x"))
                             << QUrl(QStringLiteral("http://127.0.0.1:8123/x"));
    }
    void builtInAddressUnlessAURLIsSet()
    {
        QFETCH(QVariant, preference);
        QFETCH(QUrl, base);
        SettingsHome home;
        QSettings defaults(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
        // The invalid QVariant of the "absent" row writes nothing, which is different from storing
        // an empty value.
        if (preference.isValid())
            defaults.setValue(QStringLiteral("tl_aiServiceURL"), preference);
        QCOMPARE(AIService::baseURL(defaults), base);
        const QUrl builtIn = AIService::defaultURL();
        // The built-in address has to be https, name a host and have no path, whichever preference
        // the row sets.
        QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
        QVERIFY(builtIn.path().isEmpty() && !builtIn.host().isEmpty());
    }
};

// Provides a QCoreApplication without a display; the coroutines, network replies and processes
// here need its event loop but no windows.
QTEST_GUILESS_MAIN(TestAIService)
#include "tst_AIService.moc"
