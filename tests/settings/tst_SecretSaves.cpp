// Saving secrets while the keyring does not answer: the settings model must not wait for it.
#include "platform/LibsecretStore.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"
#include "support/HungSecretService.h"

#include <QCoreApplication>
#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>

using namespace telvane;
using namespace telvane::test;

namespace {

// For each save the store gave up: whether it was made on the main thread. The store says so in
// one warning line per call, on the thread that made it.
QMutex g_mutex;
QList<bool> g_givenUpOnMainThread;
QtMessageHandler g_previousHandler = nullptr;

void noteGivenUpSaves(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QStringLiteral(": save of "))) {
        const QMutexLocker lock(&g_mutex);
        g_givenUpOnMainThread.append(QThread::currentThread() ==
                                     QCoreApplication::instance()->thread());
    }
    g_previousHandler(type, context, message);
}

} // namespace

class TestSecretSaves : public QObject
{
    Q_OBJECT

    HungSecretService m_world;

private slots:
    void initTestCase()
    {
        QVERIFY(m_world.startBus());
        QVERIFY(m_world.startService());
    }

    // One Save of the settings screen: five secrets. Made on this thread, each would wait for
    // the store's bound, seconds in all; the saves go on on a thread of their own instead, and
    // are given up one by one there.
    void aSaveDoesNotWaitForAHungKeyring()
    {
        SettingsHome home;
        LibsecretStore store;
        Keychain keychain(&store);
        SettingsPlatform platform;
        platform.keychain = &keychain;
        // Loading at construction stays bounded on this thread, one search for every secret;
        // only saves move off it.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression("did not answer within 2000 ms: load of every"));
        auto settings = std::make_unique<AppSettings>(platform);

        for (int i = 0; i < 5; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression("did not answer within 250 ms: save"));
        g_previousHandler = qInstallMessageHandler(noteGivenUpSaves);
        settings->setViewerPassword(QStringLiteral("viewer"));
        settings->setAnthropicKey(QStringLiteral("sk-ant"));
        settings->setTmdbKey(QStringLiteral("tmdb"));
        settings->setAiToken(QStringLiteral("token"));
        settings->setFtp({"h", 21, "u", "ftp-pass", "/i", "https://p", false});
        QCOMPARE(settings->viewerPassword(), QStringLiteral("viewer"));

        // Going away finishes the saves still waiting, each bounded by the store.
        settings.reset();
        qInstallMessageHandler(g_previousHandler);
        const QMutexLocker lock(&g_mutex);
        QCOMPARE(g_givenUpOnMainThread, QList<bool>(5, false));
    }
};

QTEST_GUILESS_MAIN(TestSecretSaves)
#include "tst_SecretSaves.moc"
