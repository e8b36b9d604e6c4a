// A locked keyring on the test's private session bus: which searches ask it to unlock, seen on the
// bus itself.
#include "platform/LibsecretStore.h"
#include "support/KeyringDaemon.h"
#include "support/LockedKeyring.h"
#include "support/SecretTool.h"
#include "support/TestEnvironment.h"

#include <QTest>

using namespace telvane;
using namespace telvane::test;

using FirstSearch = LibsecretStore::FirstSearch;

Q_DECLARE_METATYPE(FirstSearch)

namespace {

const QString kAccount = QStringLiteral("tl_viewerPassword");

} // namespace

class TestLockedKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(secretToolStore(kAccount, "door")); }

    // A store whose first search may unlock asks the keyring once; one that never unlocks asks
    // nothing, knows nothing while the keyring stays locked, and reads the secret once it is
    // unlocked (here by the daemon started again unlocked, as the user's unlock would).
    void theFirstSearchUnlocksOnlyWhenItMay_data()
    {
        QTest::addColumn<FirstSearch>("firstSearch");
        QTest::addColumn<int>("unlocks");
        QTest::newRow("may unlock") << FirstSearch::mayUnlock << 1;
        QTest::newRow("never unlocks") << FirstSearch::neverUnlocks << 0;
    }
    void theFirstSearchUnlocksOnlyWhenItMay()
    {
        QFETCH(FirstSearch, firstSearch);
        QFETCH(int, unlocks);
        QVERIFY(lockDefaultCollection());
        UnlockWatch watch;
        QVERIFY(watch.start());
        LibsecretStore store(5000, 5000, firstSearch);
        QHash<QString, QString> values;
        QVERIFY(!store.lookupAll({kAccount}, &values));
        QVERIFY(values.isEmpty());
        // The monitor may see the call a moment after the daemon answered it.
        QTest::qWait(300);
        QCOMPARE(watch.unlocks(), unlocks);

        QVERIFY(KeyringDaemon::startAgain());
        QVERIFY(store.lookupAll({kAccount}, &values));
        QCOMPARE(values.value(kAccount), QStringLiteral("door"));
        QCOMPARE(watch.unlocks(), unlocks);
    }
};

QTEST_GUILESS_MAIN(TestLockedKeyring)
#include "tst_LockedKeyring.moc"
