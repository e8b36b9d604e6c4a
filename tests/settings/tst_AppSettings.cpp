// The settings model against a real preference file and the real keyring of the test's bus.
#include "platform/AutostartLoginItem.h"
#include "platform/LibsecretStore.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"
#include "support/SecretTool.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <functional>
#include <memory>

using namespace telvane;
using namespace telvane::test;

namespace {

const QStringList kAccounts = {
    QStringLiteral("tl_viewerPassword"), QStringLiteral("tl_anthropicKey"),
    QStringLiteral("tl_aiToken"),        QStringLiteral("tl_tmdbKey"),
    QStringLiteral("tl_ftpPassword"),    QStringLiteral("tl_nextAuthSecret")};

// The loaded values that have defaults, in one line.
QString summary(const AppSettings& s)
{
    return QStringLiteral("port=%1 keepAwake=%2 keepOriginals=%3 showInDock=%4")
        .arg(s.port())
        .arg(rawText(s.keepAwake()))
        .arg(s.keepOriginals() ? "true" : "false")
        .arg(s.showInDock() ? "true" : "false");
}

// A store whose lookups go unanswered while saves get through: a keyring daemon that came back
// between the two calls. It records what was saved.
class UnansweredLookups : public SecretStore
{
public:
    // Written on the model's writer thread: read it once the model is gone.
    QStringList saved;
    // A save the keyring refuses, with its reason.
    std::optional<QString> refusal;

    Lookup lookup(const QString&, QString*) override { return Lookup::unanswered; }
    bool save(const QString& account, const QString&, QString* error) override
    {
        saved << account;
        if (refusal && error)
            *error = *refusal;
        return !refusal;
    }
    bool remove(const QString&, QString*) override { return true; }
};

// A store that answers every account in one round trip, and counts the round trips.
class CountingStore : public SecretStore
{
public:
    QHash<QString, QString> items;
    int lookups = 0;
    int searches = 0;

    Lookup lookup(const QString& account, QString* value) override
    {
        ++lookups;
        if (!items.contains(account))
            return Lookup::missing;
        *value = items.value(account);
        return Lookup::found;
    }
    bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values) override
    {
        ++searches;
        for (const QString& account : accounts)
            if (items.contains(account))
                values->insert(account, items.value(account));
        return true;
    }
    bool save(const QString& account, const QString& value, QString*) override
    {
        items.insert(account, value);
        return true;
    }
    bool remove(const QString& account, QString*) override
    {
        items.remove(account);
        return true;
    }
};

} // namespace

class TestAppSettings : public QObject
{
    Q_OBJECT

    LibsecretStore m_store;
    Keychain m_keychain{&m_store};
    FakeLoginItem m_loginItem;
    std::unique_ptr<SettingsHome> m_home;

    std::unique_ptr<AppSettings> make(LoginItem* loginItem = nullptr)
    {
        SettingsPlatform platform;
        platform.keychain = &m_keychain;
        platform.loginItem = loginItem ? loginItem : &m_loginItem;
        return std::make_unique<AppSettings>(platform);
    }

private slots:
    void init()
    {
        for (const QString& account : kAccounts)
            QVERIFY(m_store.remove(account));
        m_loginItem = FakeLoginItem();
        m_home = std::make_unique<SettingsHome>();
    }
    void cleanup() { m_home.reset(); }

    void firstStartOnEmptyHome()
    {
        const auto settings = make();
        const ScopedHome& home = m_home->home();
        QCOMPARE(settings->supportDir(), home.dataHome() + "/Telvane Server");
        QCOMPARE(settings->dataDir(), home.dataHome() + "/Telvane Server/data");
        QCOMPARE(settings->logFile(), home.stateHome() + "/Telvane Server/server.log");
        QVERIFY(QFileInfo(settings->dataDir() + "/local").isDir());
        QVERIFY(QFileInfo(home.stateHome() + "/Telvane Server").isDir());

        QCOMPARE(summary(*settings),
                 QStringLiteral("port=3000 keepAwake=always keepOriginals=true showInDock=false"));
        QCOMPARE(settings->mediaRoot(), std::nullopt);
        QVERIFY(!settings->folderOnline());
        QVERIFY(settings->viewerPassword().isEmpty() && settings->aiToken().isEmpty());
        QCOMPARE(settings->ftp(), FtpSettings{});
        QVERIFY(!QFile::exists(settings->dataDir() + "/local/config.json"));

        const QString secret = settings->nextAuthSecret();
        QVERIFY2(QRegularExpression("^[0-9a-f]{64}$").match(secret).hasMatch(), qPrintable(secret));
        QCOMPARE(secretToolLookup("tl_nextAuthSecret"), secret.toUtf8());
        QCOMPARE(make()->nextAuthSecret(), secret);
        QVERIFY(!m_home->preferenceBytes().contains(secret.toUtf8()));
    }

    void baseFoldersDefaultUnderHome()
    {
        const ScopedEnv noData("XDG_DATA_HOME", QByteArray());
        const ScopedEnv noState("XDG_STATE_HOME", QByteArray());
        const auto settings = make();
        QCOMPARE(settings->supportDir(), QDir::homePath() + "/.local/share/Telvane Server");
        QCOMPARE(settings->logFile(), QDir::homePath() + "/.local/state/Telvane Server/server.log");
    }

    // The store is asked once for every secret, when the first is needed, not before: a start
    // shows its tray icon without waiting for the store. Each secret lands where it belongs.
    void startReadsEverySecretInOneRoundTrip()
    {
        CountingStore store;
        store.items = {{QStringLiteral("tl_viewerPassword"), QStringLiteral("viewer")},
                       {QStringLiteral("tl_anthropicKey"), QStringLiteral("sk-own")},
                       {QStringLiteral("tl_tmdbKey"), QStringLiteral("tmdb")},
                       {QStringLiteral("tl_aiToken"), QStringLiteral("tok")},
                       {QStringLiteral("tl_ftpPassword"), QStringLiteral("ftp")},
                       {QStringLiteral("tl_nextAuthSecret"), QStringLiteral("ab12")}};
        Keychain keychain(&store);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        AppSettings settings(platform);
        QCOMPARE(store.searches, 0);
        QCOMPARE(settings.ftpHost(), QString());
        QCOMPARE(store.searches, 0);
        QCOMPARE(settings.viewerPassword(), QStringLiteral("viewer"));
        QCOMPARE(store.searches, 1);
        QCOMPARE(store.lookups, 0);
        QCOMPARE(settings.anthropicKey(), QStringLiteral("sk-own"));
        QCOMPARE(settings.tmdbKey(), QStringLiteral("tmdb"));
        QCOMPARE(settings.aiToken(), QStringLiteral("tok"));
        QCOMPARE(settings.ftp().password, QStringLiteral("ftp"));
        QCOMPARE(settings.nextAuthSecret(), QStringLiteral("ab12"));
        QCOMPARE(store.searches, 1);
        // An assignment before any read keeps its value: the load comes first.
        AppSettings fresh(platform);
        fresh.setViewerPassword(QStringLiteral("new"));
        QCOMPARE(fresh.viewerPassword(), QStringLiteral("new"));
        QCOMPARE(fresh.tmdbKey(), QStringLiteral("tmdb"));
    }

    void everySecretSetterTakesTellsAndSavesItsOwn_data()
    {
        QTest::addColumn<QString>("account");
        QTest::addColumn<QString>("name");
        QTest::newRow("viewer password") << "tl_viewerPassword"
                                         << "the viewer password";
        QTest::newRow("Anthropic key") << "tl_anthropicKey"
                                       << "your Anthropic API key";
        QTest::newRow("TMDB token") << "tl_tmdbKey"
                                    << "the TMDB token";
        QTest::newRow("AI token") << "tl_aiToken"
                                  << "the built-in Claude token";
        QTest::newRow("FTP password") << "tl_ftpPassword"
                                      << "the FTP password";
    }

    // Assigned while the keyring gave nothing: the assigned secret alone becomes known, is told
    // by its own notice, and is the only one saved; the refusal names it.
    void everySecretSetterTakesTellsAndSavesItsOwn()
    {
        QFETCH(QString, account);
        QFETCH(QString, name);
        UnansweredLookups store;
        store.refusal = QStringLiteral("the collection is locked");
        Keychain keychain(&store);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        platform.secretRetryFirstMs = 600000;
        {
            AppSettings settings(platform);
            const QHash<QString, std::function<QString()>> value{
                {"tl_viewerPassword",
                 [&] {
                     return settings.viewerPassword();
                 }},
                {"tl_anthropicKey",
                 [&] {
                     return settings.anthropicKey();
                 }},
                {"tl_tmdbKey",
                 [&] {
                     return settings.tmdbKey();
                 }},
                {"tl_aiToken",
                 [&] {
                     return settings.aiToken();
                 }},
                {"tl_ftpPassword", [&] {
                     return settings.ftp().password;
                 }}};
            QHash<QString, int> told;
            const auto count = [&](void (AppSettings::*changed)(), const QString& which) {
                connect(&settings, changed, this, [&told, which] { ++told[which]; });
            };
            count(&AppSettings::viewerPasswordChanged, "tl_viewerPassword");
            count(&AppSettings::anthropicKeyChanged, "tl_anthropicKey");
            count(&AppSettings::tmdbKeyChanged, "tl_tmdbKey");
            count(&AppSettings::aiTokenChanged, "tl_aiToken");
            count(&AppSettings::ftpChanged, "tl_ftpPassword");
            QVERIFY(!settings.secretKnown(account));

            if (account == "tl_viewerPassword")
                settings.setViewerPassword("new-secret");
            else if (account == "tl_anthropicKey")
                settings.setAnthropicKey("new-secret");
            else if (account == "tl_tmdbKey")
                settings.setTmdbKey("new-secret");
            else if (account == "tl_aiToken")
                settings.setAiToken("new-secret");
            else
                settings.setFtp({"h", 21, "u", "new-secret", "/i", "https://p", false});

            QCOMPARE(told, (QHash<QString, int>{{account, 1}}));
            for (auto it = value.cbegin(); it != value.cend(); ++it) {
                QCOMPARE(settings.secretKnown(it.key()), it.key() == account);
                QCOMPARE(it.value()(), it.key() == account ? "new-secret" : QString());
            }
            QTRY_COMPARE(settings.saveProblem(),
                         QStringLiteral("Couldn't save %1 in your keyring: the collection is "
                                        "locked")
                             .arg(name));
        }
        QCOMPARE(store.saved, QStringList{account});
    }

    void authSecretInPreferencesMovesToSecretStore()
    {
        const QByteArray old = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
        m_home->writePreferenceText("[General]\ntl_nextAuthSecret=" + old + "\ntl_port=4000\n");
        const auto settings = make();
        QCOMPARE(settings->nextAuthSecret().toUtf8(), old);
        QCOMPARE(secretToolLookup("tl_nextAuthSecret"), old);
        QVERIFY(!m_home->preferenceBytes().contains("tl_nextAuthSecret"));
        QVERIFY(m_home->preferenceBytes().contains("tl_port=4000"));
        QCOMPARE(make()->nextAuthSecret().toUtf8(), old);
    }

    void unansweredStoreKeepsItsAuthSecret_data()
    {
        QTest::addColumn<QByteArray>("preference");
        QTest::newRow("nothing to take over") << QByteArray();
        QTest::newRow("a preference to take over")
            << QByteArray("fedcba9876543210fedcba9876543210fedcba9876543210fedcba9876543210");
    }

    // The store may hold the secret it could not be asked for: writing a new one over it would
    // change the server's secret for good.
    void unansweredStoreKeepsItsAuthSecret()
    {
        QFETCH(QByteArray, preference);
        if (!preference.isEmpty())
            m_home->writePreferenceText("[General]\ntl_nextAuthSecret=" + preference + "\n");
        UnansweredLookups store;
        Keychain keychain(&store);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        platform.loginItem = &m_loginItem;
        AppSettings settings(platform);

        QVERIFY(!store.saved.contains(QStringLiteral("tl_nextAuthSecret")));
        if (preference.isEmpty()) {
            QVERIFY(QRegularExpression(QStringLiteral("^[0-9a-f]{64}$"))
                        .match(settings.nextAuthSecret())
                        .hasMatch());
        } else {
            QCOMPARE(settings.nextAuthSecret().toUtf8(), preference);
            QVERIFY(m_home->preferenceBytes().contains(preference));
        }
    }

    void storedTextIsRead_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QString>("expected");
        QTest::newRow("port 0") << QByteArray("tl_port=0")
                                << "port=3000 keepAwake=always keepOriginals=true showInDock=false";
        QTest::newRow("port set")
            << QByteArray("tl_port=8080")
            << "port=8080 keepAwake=always keepOriginals=true showInDock=false";
        QTest::newRow("port not a number")
            << QByteArray("tl_port=abc")
            << "port=3000 keepAwake=always keepOriginals=true showInDock=false";
        QTest::newRow("unknown mode")
            << QByteArray("tl_keepAwake=sometimes")
            << "port=3000 keepAwake=always keepOriginals=true showInDock=false";
        QTest::newRow("onPower")
            << QByteArray("tl_keepAwake=onPower")
            << "port=3000 keepAwake=onPower keepOriginals=true showInDock=false";
        QTest::newRow("off") << QByteArray("tl_keepAwake=off")
                             << "port=3000 keepAwake=off keepOriginals=true showInDock=false";
        QTest::newRow("keepOriginals text")
            << QByteArray("tl_keepOriginals=yes")
            << "port=3000 keepAwake=always keepOriginals=true showInDock=false";
        QTest::newRow("keepOriginals false")
            << QByteArray("tl_keepOriginals=false")
            << "port=3000 keepAwake=always keepOriginals=false showInDock=false";
        QTest::newRow("showInDock true")
            << QByteArray("tl_showInDock=true")
            << "port=3000 keepAwake=always keepOriginals=true showInDock=true";
        QTest::newRow("showInDock not a boolean")
            << QByteArray("tl_showInDock=1")
            << "port=3000 keepAwake=always keepOriginals=true showInDock=false";
    }
    void storedTextIsRead()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QString, expected);
        m_home->writePreferenceText("[General]\n" + ini + "\n");
        QCOMPARE(summary(*make()), expected);
    }

    void folderNameIsTheFoldersOwnName_data()
    {
        QTest::addColumn<std::optional<QString>>("root");
        QTest::addColumn<bool>("hasRoot");
        QTest::addColumn<QString>("name");
        QTest::newRow("none") << std::optional<QString>() << false << QString();
        QTest::newRow("empty") << std::optional<QString>(QString()) << false << QString();
        QTest::newRow("folder") << std::optional<QString>("/srv/My Films") << true << "My Films";
        QTest::newRow("trailing slash")
            << std::optional<QString>("/srv/videos/") << true << "videos";
        QTest::newRow("root") << std::optional<QString>("/") << true << "/";
        QTest::newRow("root, doubled slash") << std::optional<QString>("//") << true << "/";
    }
    void folderNameIsTheFoldersOwnName()
    {
        QFETCH(std::optional<QString>, root);
        QFETCH(bool, hasRoot);
        QFETCH(QString, name);
        const auto settings = make();
        settings->setMediaRoot(root);
        QCOMPARE(settings->hasMediaRoot(), hasRoot);
        QCOMPARE(settings->folderName(), name);
    }

    void assignmentsAreReadBackAtNextStart()
    {
        FtpSettings ftp{"ftp.example.org",
                        2121,
                        "me",
                        "ftp-secret",
                        "/lib/index.json",
                        "https://videos.example.org",
                        true};
        {
            const auto settings = make();
            QSignalSpy portSpy(settings.get(), &AppSettings::portChanged);
            settings->setPort(4100);
            settings->setPort(4100);
            QCOMPARE(portSpy.count(), 2);
            settings->setKeepAwake(KeepAwakeMode::off);
            settings->setKeepOriginals(false);
            settings->setShowInDock(true);
            settings->setFtp(ftp);
            settings->setTmdbKey("tmdb-1");
        }
        QVERIFY(m_home->preferenceBytes().contains("tl_keepAwake=off"));
        const auto settings = make();
        QCOMPARE(summary(*settings),
                 QStringLiteral("port=4100 keepAwake=off keepOriginals=false showInDock=true"));
        QCOMPARE(settings->ftp(), ftp);
        QCOMPARE(settings->tmdbKey(), QStringLiteral("tmdb-1"));
    }

    void noSecretReachesThePreferenceFile()
    {
        const auto settings = make();
        settings->setViewerPassword("viewer-secret-1");
        settings->setAnthropicKey("sk-ant-secret-2");
        settings->setTmdbKey("tmdb-secret-3");
        settings->setAiToken("ai-secret-4");
        settings->setFtp({"h", 21, "u", "ftp-secret-5", "/i", "https://p", false});
        settings->setMediaRoot(QStringLiteral("/srv/videos"));

        const QByteArray bytes = m_home->preferenceBytes();
        QVERIFY(bytes.contains("tl_ftp") && bytes.contains("tl_mediaRoot"));
        for (const QByteArray& secret :
             {QByteArray("viewer-secret-1"), QByteArray("sk-ant-secret-2"),
              QByteArray("tmdb-secret-3"), QByteArray("ai-secret-4"), QByteArray("ftp-secret-5"),
              settings->nextAuthSecret().toUtf8()})
            QVERIFY2(!bytes.contains(secret), secret.constData());
        // Secrets are saved off the main thread, a moment later.
        QTRY_COMPARE(secretToolLookup("tl_ftpPassword"), QByteArray("ftp-secret-5"));
        QTRY_COMPARE(secretToolLookup("tl_anthropicKey"), QByteArray("sk-ant-secret-2"));
    }

    // Saves made in quick succession reach the store in order, the last one winning, and the
    // model going away (the application quitting) does not lose them.
    void theLastSavedValueWins()
    {
        {
            const auto settings = make();
            for (const char* value : {"one", "two", "", "three"})
                settings->setViewerPassword(QString::fromUtf8(value));
            settings->setTmdbKey(QStringLiteral("tmdb"));
            settings->setTmdbKey(QString());
            settings->setAiToken(QStringLiteral("token"));
        }
        QCOMPARE(secretToolLookup("tl_viewerPassword"), QByteArray("three"));
        QCOMPARE(secretToolLookup("tl_tmdbKey"), QByteArray());
        QCOMPARE(secretToolLookup("tl_aiToken"), QByteArray("token"));
    }

    void ftpRecordWithoutSecureIsDiscardedWhole()
    {
        QVERIFY(m_keychain.save("kept-password", "tl_ftpPassword"));
        QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
            .setValue("tl_ftp",
                      QByteArray("{\"host\":\"h\",\"port\":2121,\"user\":\"u\",\"password\":\"p\","
                                 "\"indexPath\":\"/i\",\"publicURL\":\"https://x\"}"));
        FtpSettings expected;
        expected.password = "kept-password";
        QCOMPARE(make()->ftp(), expected);
    }

    void emptySecretDeletesTheItem()
    {
        {
            const auto settings = make();
            settings->setViewerPassword("letmein");
            QTRY_COMPARE(secretToolLookup("tl_viewerPassword"), QByteArray("letmein"));
            settings->setViewerPassword(QString());
        }
        QCOMPARE(secretToolLookup("tl_viewerPassword"), QByteArray());
        QCOMPARE(make()->viewerPassword(), QString());
    }

    void launchAtLoginFollowsTheLoginItem()
    {
        // The real autostart entry: written on, removed off, read back at the next start.
        AutostartLoginItem item(QStringLiteral("/opt/telvane/bin/telvane-server"));
        QVERIFY(!make(&item)->launchAtLogin());
        make(&item)->setLaunchAtLogin(true);
        QVERIFY(QFile::exists(item.entryPath()));
        const auto settings = make(&item);
        QVERIFY(settings->launchAtLogin());
        settings->setLaunchAtLogin(false);
        QVERIFY(!QFile::exists(item.entryPath()));
        QVERIFY(!make(&item)->launchAtLogin());
    }

    // The tray and the windows process each have a model of the same file and login item: what
    // one changes, the other takes over when told, and nothing it was not given.
    void anotherProcessesChangesAreTakenOver()
    {
        AutostartLoginItem item(QStringLiteral("/opt/telvane/bin/telvane-server"));
        const auto tray = make(&item);
        const auto windows = make(&item);
        QVERIFY(m_keychain.save("ftp-secret", "tl_ftpPassword"));
        FtpSettings ftp{QStringLiteral("ftp.example.org"),
                        2121,
                        QStringLiteral("me"),
                        QStringLiteral("ftp-secret"),
                        QStringLiteral("/index.json"),
                        QStringLiteral("https://videos.example.org"),
                        true};
        windows->setFtp(ftp);
        windows->setLaunchAtLogin(true);
        windows->setShowInDock(!tray->showInDock());
        QSignalSpy ftpChanged(tray.get(), &AppSettings::ftpChanged);
        QSignalSpy loginChanged(tray.get(), &AppSettings::launchAtLoginChanged);
        tray->readDesktopSettingsAgain();
        QCOMPARE(ftpChanged.size(), 1);
        QCOMPARE(loginChanged.size(), 1);
        QCOMPARE(tray->ftp().host, ftp.host);
        QCOMPARE(tray->ftp().port, 2121);
        QVERIFY(tray->launchAtLogin());
        QCOMPARE(tray->showInDock(), windows->showInDock());
        // Read again with nothing new, nothing is told.
        tray->readDesktopSettingsAgain();
        QCOMPARE(ftpChanged.size(), 1);
        QCOMPARE(loginChanged.size(), 1);

        // A key gone from the file is no news: the model keeps what it has.
        QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
        store.remove(QStringLiteral("tl_ftp"));
        store.remove(QStringLiteral("tl_showInDock"));
        store.sync();
        const bool shown = tray->showInDock();
        tray->readDesktopSettingsAgain();
        QCOMPARE(tray->ftp().host, ftp.host);
        QCOMPARE(tray->showInDock(), shown);
        QVERIFY(!QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
                     .contains(QStringLiteral("tl_ftp")));
    }

    void launchAtLoginFailureIsLoggedAndKept()
    {
        m_loginItem.failure = QStringLiteral("the folder is read-only");
        const auto settings = make();
        QTest::ignoreMessage(QtWarningMsg,
                             "Launch at login change failed: the folder is read-only");
        settings->setLaunchAtLogin(true);
        QVERIFY(settings->launchAtLogin());
        QCOMPARE(m_loginItem.requests, QList<bool>{true});
    }
};

QTEST_GUILESS_MAIN(TestAppSettings)
#include "tst_AppSettings.moc"
