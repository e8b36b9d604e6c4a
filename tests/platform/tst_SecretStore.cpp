// Runs against the real keyring daemon of the test's private session bus.
#include "platform/LibsecretStore.h"
#include "settings/Keychain.h"
#include "support/SecretTool.h"
#include "support/TestEnvironment.h"

#include <QProcess>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// Checks the keyring store from both sides: a value goes in through LibsecretStore or Keychain and
// is read back through the secret-tool helpers, or the other way round, so the two must agree on
// how an item is described. Later tests turn from single loads to lookupAll, which reads many
// accounts at once, and hold its answer against single loads.
const QString kService = QStringLiteral("com.telvane.server");

} // namespace

// No slot clears the keyring between tests, so an item outlives the test that saved it. A new test
// needs account names of its own or must overwrite what it reads.
class TestSecretStore : public QObject
{
    Q_OBJECT

private slots:
    void savedItemIsFoundByOtherClients()
    {
        LibsecretStore store;
        QVERIFY(store.save(QStringLiteral("tl_aiToken"), QStringLiteral("tok-é1")));
        // Compared as bytes: "é" takes two in UTF-8, so the six characters must arrive as seven
        // bytes.
        QCOMPARE(secretToolLookup(QStringLiteral("tl_aiToken")), QByteArray("tok-é1"));
        QCOMPARE(store.load(QStringLiteral("tl_aiToken")), QStringLiteral("tok-é1"));
    }

    void itemOfOtherClientIsLoadedAndReplaced()
    {
        // A lookup by service and account also matches an item with further attributes, so the
        // extra "client" does not hide this one from load.
        QVERIFY(secretToolStore(QStringLiteral("tl_tmdbKey"), "from-elsewhere",
                                {QStringLiteral("client"), QStringLiteral("other")}));
        LibsecretStore store;
        Keychain keychain(&store);
        QCOMPARE(keychain.load(QStringLiteral("tl_tmdbKey")), QStringLiteral("from-elsewhere"));

        // The other client's item has an attribute of its own: saving must not leave it beside
        // ours, where a lookup could find either.
        QVERIFY(keychain.save(QStringLiteral("mine"), QStringLiteral("tl_tmdbKey")));
        QCOMPARE(keychain.load(QStringLiteral("tl_tmdbKey")), QStringLiteral("mine"));
        QCOMPARE(secretToolLookup(QStringLiteral("tl_tmdbKey")), QByteArray("mine"));
        // A lookup gives one value even where two items match; only a search with --all shows a
        // leftover.
        QProcess search;
        search.start(QStringLiteral("secret-tool"),
                     {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("service"),
                      kService, QStringLiteral("account"), QStringLiteral("tl_tmdbKey")});
        QVERIFY(search.waitForFinished(10000));
        // Both streams are joined, so the count does not depend on which one secret-tool prints
        // the secret to.
        const QByteArray found = search.readAllStandardOutput() + search.readAllStandardError();
        // One such line is printed per item: 2 would mean the other client's item survived, 0 that
        // the service or account does not match what was saved.
        QCOMPARE(found.count("secret = "), 1);
    }

    void accountsAreSeparate()
    {
        LibsecretStore store;
        Keychain keychain(&store);
        // Keychain::save takes the value first, LibsecretStore::save the account first. Both are
        // strings, so a swap still compiles.
        QVERIFY(keychain.save(QStringLiteral("one"), QStringLiteral("tl_viewerPassword")));
        QVERIFY(keychain.save(QStringLiteral("two"), QStringLiteral("tl_anthropicKey")));
        // Read only after both saves: if the account did not tell items apart, the second save
        // would have replaced "one" with "two".
        QCOMPARE(keychain.load(QStringLiteral("tl_viewerPassword")), QStringLiteral("one"));
        QCOMPARE(keychain.load(QStringLiteral("tl_anthropicKey")), QStringLiteral("two"));
        QCOMPARE(keychain.load(QStringLiteral("tl_neverStored")), std::nullopt);
    }

    void emptyValueRemovesTheItem()
    {
        LibsecretStore store;
        Keychain keychain(&store);
        QVERIFY(keychain.save(QStringLiteral("gone soon"), QStringLiteral("tl_ftpPassword")));
        QVERIFY(keychain.save(QString(), QStringLiteral("tl_ftpPassword")));
        QCOMPARE(keychain.load(QStringLiteral("tl_ftpPassword")), std::nullopt);
        // Asked from outside as well, so the missing value above cannot be just what this process
        // remembers.
        QCOMPARE(secretToolLookup(QStringLiteral("tl_ftpPassword")), QByteArray());
        // Removing what is not there is no failure.
        QVERIFY(keychain.save(QString(), QStringLiteral("tl_ftpPassword")));
    }

    void bytesThatAreNotUtf8ReadAsNone()
    {
        // 0xff and 0xfe never occur in UTF-8, and 0x80 cannot begin a character.
        QVERIFY(secretToolStore(QStringLiteral("tl_binary"), QByteArray("\xff\xfe\x80", 3)));
        LibsecretStore store;
        QCOMPARE(store.load(QStringLiteral("tl_binary")), std::nullopt);
    }

    // The start's search begins before the settings ask for it; its answer serves that one load,
    // and a later load searches again.
    void anEarlySearchServesOneLoad()
    {
        LibsecretStore store;
        QVERIFY(store.save(QStringLiteral("tl_earlyFirst"), QStringLiteral("first")));
        // Must follow the save above, so that the early answer already holds tl_earlyFirst.
        store.startSearch();
        // Accounts of this test alone: the keyring holds the other tests' items.
        const QStringList accounts{QStringLiteral("tl_earlyFirst"),
                                   QStringLiteral("tl_earlyLater")};
        QHash<QString, QString> values;
        QVERIFY(store.lookupAll(accounts, &values));
        QCOMPARE(values, (QHash<QString, QString>{
                             {QStringLiteral("tl_earlyFirst"), QStringLiteral("first")}}));
        // Saved once the early answer is used up: the second lookupAll can find it only by
        // searching anew.
        QVERIFY(store.save(QStringLiteral("tl_earlyLater"), QStringLiteral("later")));
        values.clear();
        QVERIFY(store.lookupAll(accounts, &values));
        QCOMPARE(values.value(QStringLiteral("tl_earlyLater")), QStringLiteral("later"));
    }

    // The start reads every secret in one search: it finds what lookups one by one would, items
    // of other clients included, and nothing of another service or of an account not asked for.
    void oneSearchFindsWhatLookupsFind()
    {
        LibsecretStore store;
        QVERIFY(store.save(QStringLiteral("tl_viewerPassword"), QStringLiteral("pässword")));
        QVERIFY(secretToolStore(QStringLiteral("tl_ftpPassword"), "ftp-secret",
                                {QStringLiteral("client"), QStringLiteral("other")}));
        QVERIFY(secretToolStore(QStringLiteral("tl_notAsked"), "unasked"));
        QVERIFY(secretToolStore(QStringLiteral("tl_odd"), QByteArray("\xff\xfe", 2)));
        // The same account name under a different service: a search that matched the account alone
        // would pick this item up.
        QProcess other;
        other.start(QStringLiteral("secret-tool"),
                    {QStringLiteral("store"), QStringLiteral("--label=another service"),
                     QStringLiteral("service"), QStringLiteral("org.example.other"),
                     QStringLiteral("account"), QStringLiteral("tl_aiToken")});
        other.waitForStarted(5000);
        other.write("not ours");
        // secret-tool reads the secret until its input ends; left open, the wait below would time
        // out.
        other.closeWriteChannel();
        QVERIFY(other.waitForFinished(10000) && other.exitCode() == 0);

        const QStringList accounts{QStringLiteral("tl_viewerPassword"),
                                   QStringLiteral("tl_ftpPassword"), QStringLiteral("tl_aiToken"),
                                   QStringLiteral("tl_odd")};
        QHash<QString, QString> values;
        QVERIFY(store.lookupAll(accounts, &values));
        // The expected values come from load, since tl_aiToken may still hold an earlier test's
        // item, or none when this test runs alone.
        QHash<QString, QString> oneByOne;
        for (const QString& account : accounts)
            if (const std::optional<QString> value = store.load(account))
                oneByOne.insert(account, *value);
        QCOMPARE(values, oneByOne);
        // The comparison above would also pass if both ways erred alike, so known values are
        // checked too.
        QCOMPARE(values.value(QStringLiteral("tl_viewerPassword")), QStringLiteral("pässword"));
        QCOMPARE(values.value(QStringLiteral("tl_ftpPassword")), QStringLiteral("ftp-secret"));
        QVERIFY(values.value(QStringLiteral("tl_aiToken")) != QStringLiteral("not ours"));
        QVERIFY(!values.contains(QStringLiteral("tl_odd")));
        QVERIFY(!values.contains(QStringLiteral("tl_notAsked")));
    }
};

// Runs without a display, and the slots in the order they are declared.
QTEST_GUILESS_MAIN(TestSecretStore)
#include "tst_SecretStore.moc"
