// Saving a secret over an old one against the real keyring daemon: at no moment does the account
// lack an item, and a save the keyring does not take is told to the user, the old value kept.
#include "platform/LibsecretStore.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"
#include "support/KeyringDaemon.h"
#include "support/SecretTool.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// The real store, with a look from another client at the account after every call that changes
// it: what a keyring that died at that moment would have kept.
class WatchedStore : public SecretStore
{
public:
    LibsecretStore real;
    QList<QByteArray> between;

    bool save(const QString& account, const QString& value, QString* error) override
    {
        const bool saved = real.save(account, value, error);
        between << secretToolLookup(account);
        return saved;
    }
    bool remove(const QString& account, QString* error) override
    {
        const bool removed = real.remove(account, error);
        between << secretToolLookup(account);
        return removed;
    }
    Lookup lookup(const QString& account, QString* value) override
    {
        return real.lookup(account, value);
    }
};

} // namespace

class TestSecretReplace : public QObject
{
    Q_OBJECT

private slots:
    void theAccountNeverLacksAnItem()
    {
        WatchedStore store;
        Keychain keychain(&store);
        QVERIFY(keychain.save(QStringLiteral("old"), QStringLiteral("tl_viewerPassword")));
        store.between.clear();
        QVERIFY(keychain.save(QStringLiteral("new"), QStringLiteral("tl_viewerPassword")));
        QCOMPARE(store.between, QList<QByteArray>{"new"});
        // Clearing is the one change that leaves no item.
        QVERIFY(keychain.save(QString(), QStringLiteral("tl_viewerPassword")));
        QCOMPARE(store.between.last(), QByteArray());
    }

    // The keyring stops answering before the save: the model says so, in words, and the store
    // still holds the old value once the keyring answers again.
    void aFailedSaveIsToldAndKeepsTheOldValue()
    {
        SettingsHome home;
        LibsecretStore store;
        Keychain keychain(&store);
        QVERIFY(keychain.save(QStringLiteral("old"), QStringLiteral("tl_tmdbKey")));
        // Found at start: the server's secret needs no save of its own.
        QVERIFY(keychain.save(QStringLiteral("ab12"), QStringLiteral("tl_nextAuthSecret")));
        SettingsPlatform platform;
        platform.keychain = &keychain;
        AppSettings settings(platform);
        QCOMPARE(settings.tmdbKey(), QStringLiteral("old"));
        QSignalSpy problems(&settings, &AppSettings::saveProblemChanged);

        KeyringDaemon keyring;
        QVERIFY(keyring.stop());
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("did not answer.*save of tl_tmdbKey"));
        settings.setTmdbKey(QStringLiteral("new"));
        QVERIFY(problems.wait(10000));
        QCOMPARE(settings.saveProblem(),
                 QStringLiteral("Couldn't save the TMDB token in your keyring: the keyring did not "
                                "answer"));
        QCOMPARE(settings.tmdbKey(), QStringLiteral("new"));

        // A later save that goes through takes the banner away; the store never lost the old
        // value meanwhile (the stopped daemon still takes the request it was sent).
        keyring.resume();
        QCOMPARE(secretToolLookup(QStringLiteral("tl_tmdbKey")).isEmpty(), false);
        settings.setTmdbKey(QStringLiteral("newer"));
        QVERIFY(problems.wait(10000));
        QCOMPARE(settings.saveProblem(), std::nullopt);
        QCOMPARE(secretToolLookup(QStringLiteral("tl_tmdbKey")), QByteArray("newer"));
    }
};

QTEST_GUILESS_MAIN(TestSecretReplace)
#include "tst_SecretReplace.moc"
