// The keyring daemon dies and another takes its name: the secrets the dead one could not give
// are asked for again at once, without waiting for the next retry.
#include "platform/LibsecretStore.h"
#include "platform/SecretServiceWatch.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"
#include "support/KeyringDaemon.h"

#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

class TestKeyringReturns : public QObject
{
    Q_OBJECT

private slots:
    void aKeyringThatComesBackIsAskedAtOnce()
    {
        SettingsHome home;
        LibsecretStore store;
        Keychain keychain(&store);
        SecretServiceWatch watch;
        // Once talked to, the dead daemon is the one the process knows.
        QVERIFY(store.remove(QStringLiteral("tl_viewerPassword")));
        QVERIFY(KeyringDaemon::kill());

        SettingsPlatform platform;
        platform.keychain = &keychain;
        platform.secretServiceWatch = &watch;
        // Far beyond the test: only the keyring's coming back can make the model ask again.
        platform.secretRetryFirstMs = 600000;
        AppSettings settings(platform);
        QSignalSpy read(&settings, &AppSettings::secretsRead);
        QVERIFY(!settings.secretKnown(QStringLiteral("tl_viewerPassword")));

        QVERIFY(KeyringDaemon::startAgain());
        QVERIFY(read.wait(15000));
        QVERIFY(settings.secretKnown(QStringLiteral("tl_viewerPassword")));
        // The new daemon answered: the server's secret, missing there, is now stored in it.
        QTRY_COMPARE(store.load(QStringLiteral("tl_nextAuthSecret")), settings.nextAuthSecret());
    }
};

QTEST_GUILESS_MAIN(TestKeyringReturns)
#include "tst_KeyringReturns.moc"
