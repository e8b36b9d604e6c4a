// "Save & Restart Server" with the preference folder's filesystem full (a real tmpfs filled to
// the last byte): the running server is not moved onto values that did not reach the disk.
#include "screens/SettingsForm.h"
#include "screens/SettingsModels.h"
#include "shell/MainWindowNavigator.h"
#include "support/FullDisk.h"
#include "windows/AppRouter.h"

#include <QTest>

using namespace telvane;
using namespace telvane::test;

class TestSaveOnFullDisk : public QObject
{
    Q_OBJECT

private slots:
    void aSaveThatDidNotReachTheDiskRestartsNothing()
    {
        if (!mountsUnavailableReason().isEmpty())
            QSKIP(qPrintable(mountsUnavailableReason()));
        SettingsModels models;
        models.server->start(true);
        QVERIFY(waitUntil([&] { return models.running(); }, 20000));
        const QByteArray pid = models.serverPid();
        const int port = models.settings->port();

        FullDisk disk(models.home.home().configHome() + QStringLiteral("/Telvane"));
        QVERIFY(disk.mounted());
        disk.fill();
        AppRouter::shared().setPage(AppRouter::Page::settings());
        MainWindowNavigator navigator(*models.settings, *models.server);
        SettingsForm form = SettingsForm::load(*models.settings);
        form.port = port + 5;
        QVERIFY(!form.save(*models.settings, *models.server, navigator));
        QCOMPARE(models.settings->saveProblem(),
                 QStringLiteral("Couldn't save your settings: No space left on device"));
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::settings());
        QTest::qWait(500);
        QVERIFY(models.running());
        QCOMPARE(models.serverPid(), pid);

        // With room again, the same Save goes through and restarts the server on the new port.
        disk.empty();
        QVERIFY(form.save(*models.settings, *models.server, navigator));
        QCOMPARE(models.settings->saveProblem(), std::nullopt);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
        QVERIFY(waitUntil([&] { return models.running() && models.serverPid() != pid; }, 20000));
        QCOMPARE(models.settings->port(), port + 5);
    }
};

QTEST_GUILESS_MAIN(TestSaveOnFullDisk)
#include "tst_SaveOnFullDisk.moc"
