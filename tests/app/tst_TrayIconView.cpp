// The tray icon goes up before the server is made: what it shows until then is what a server that
// has not started shows, so following the server changes nothing until the server does.
#include "app/TrayIconView.h"
#include "supervision/Harness.h"

#include <QApplication>
#include <QSystemTrayIcon>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

class TestTrayIconView : public QObject
{
    Q_OBJECT

private slots:
    void theIconBeforeTheServerIsTheStoppedServersAndFollowsItsStart()
    {
        Harness world;
        QSystemTrayIcon tray;
        TrayIconView view(tray, *world.settings, false);
        const TrayLook before = view.look();
        QCOMPARE(before.shape, TrayLook::Shape::off);
        const qint64 icon = tray.icon().cacheKey();
        const QString toolTip = tray.toolTip();
        QVERIFY(!toolTip.isEmpty());

        view.follow(*world.manager);
        QVERIFY(view.look() == before);
        QCOMPARE(tray.icon().cacheKey(), icon);
        QCOMPARE(tray.toolTip(), toolTip);

        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QCOMPARE(view.look().shape, TrayLook::Shape::onAir);
        QVERIFY(tray.icon().cacheKey() != icon);
        QVERIFY(tray.toolTip() != toolTip);
        world.manager->stop();
        QVERIFY(world.waitForStatus(Kind::stopped));
        QVERIFY(view.look() == before);
    }
};

QTEST_MAIN(TestTrayIconView)
#include "tst_TrayIconView.moc"
