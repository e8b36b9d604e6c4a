/*
 * Checks that a resume from sleep is reported once for each PrepareForSleep(false) from logind,
 * which a mock on the system bus plays. The first case listens through LinuxWorkspaceNotifications
 * while the service comes, goes and comes back. The others use LoginWakeMonitor directly, with a
 * second sender on the bus and with no bus at all.
 */
#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/LoginWakeMonitor.h"
#include "platform/MountMonitor.h"
#include "support/DBusMock.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

const QString kLogin = QStringLiteral("org.freedesktop.login1");
const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");

// The argument follows logind's convention: true announces sleep, false announces the resume.
bool prepareForSleep(DBusMock& mock, bool goingToSleep)
{
    return mock.emitSignal(kPath, kManager, QStringLiteral("PrepareForSleep"), QStringLiteral("b"),
                           {goingToSleep});
}

} // namespace

class TestLoginWakeMonitor : public QObject
{
    Q_OBJECT

private slots:
    // The notifications exist before logind does, as at an early login; logind then restarts.
    void wakeIsHeardFromALogindThatComesLater()
    {
        LinuxWorkspaceNotifications notifications;
        QSignalSpy woke(&notifications, &WorkspaceNotifications::didWake);

        // The mock goes out of scope at the end of each round while the notifications and the spy
        // live on, so the count adds up: 1 after the first logind, 2 after its successor.
        for (int round = 1; round <= 2; ++round) {
            auto logind =
                DBusMock::startTemplate(DBusMock::Bus::System, QStringLiteral("logind"), kLogin);
            QVERIFY(logind);
            QVERIFY(prepareForSleep(*logind, true));
            QVERIFY(prepareForSleep(*logind, false));
            QVERIFY(waitUntil([&] { return woke.count() == round; }));
            // Going to sleep would have arrived first, so a second count would be here by now.
            QTest::qWait(100);
            QCOMPARE(woke.count(), round);
        }
    }

    void onlyLogindIsBelieved()
    {
        LoginWakeMonitor monitor;
        QVERIFY(monitor.isSubscribed());
        QSignalSpy woke(&monitor, &LoginWakeMonitor::didWake);
        auto logind =
            DBusMock::startTemplate(DBusMock::Bus::System, QStringLiteral("logind"), kLogin);
        QVERIFY(logind);
        auto impostor = DBusMock::startObject(
            DBusMock::Bus::System, QStringLiteral("org.example.Impostor"), kPath, kManager);
        QVERIFY(impostor);

        // Both signals have the same path, interface and argument and differ only in their sender.
        // The impostor speaks first, and the extra wait gives a second report time to show up.
        QVERIFY(prepareForSleep(*impostor, false));
        QVERIFY(prepareForSleep(*logind, false));
        QVERIFY(waitUntil([&] { return woke.count() >= 1; }));
        QTest::qWait(100);
        QCOMPARE(woke.count(), 1);
    }

    void noBusNoSubscription()
    {
        // No connection of this name was ever opened, so the monitor gets a disconnected bus.
        const LoginWakeMonitor monitor(QDBusConnection(QStringLiteral("not-connected")));
        QVERIFY(!monitor.isSubscribed());
    }
};

QTEST_GUILESS_MAIN(TestLoginWakeMonitor)
#include "tst_LoginWakeMonitor.moc"
