// The sleep assertion against mocks of the GNOME session manager, the PowerManagement inhibitor
// and logind on the test's private buses.
#include "platform/DBusSleepAssertion.h"
#include "supervision/KeepAwakeMocks.h"
#include "support/TestEnvironment.h"

#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// The object is built directly in the caller's variable, which a QObject needs because it can be
// neither copied nor moved.
DBusSleepAssertion makeAssertion()
{
    return DBusSleepAssertion(QDBusConnection::sessionBus(), QDBusConnection::systemBus());
}

} // namespace

// Drives the assertion without a supervisor. Requests to the services are asynchronous, so their
// effects are polled, and a fixed wait precedes checks that nothing more was sent.
class TestKeepAwakeAssertion : public QObject
{
    Q_OBJECT

private slots:
    void firstAvailableInOrder_data()
    {
        QTest::addColumn<bool>("gnome");
        QTest::addColumn<bool>("gnomeRefuses");
        QTest::addColumn<bool>("pm");
        QTest::addColumn<bool>("logind");
        // The service that must end up with the assertion, or empty when none can grant it.
        QTest::addColumn<QString>("holder");
        QTest::newRow("all three: GNOME") << true << false << true << true << "gnome";
        QTest::newRow("PowerManagement and logind") << false << false << true << true << "pm";
        // A refusal counts like an absent service: the next one in the order is asked.
        QTest::newRow("GNOME refuses") << true << true << true << true << "pm";
        QTest::newRow("logind alone") << false << false << false << true << "logind";
        QTest::newRow("GNOME refuses, logind") << true << true << false << true << "logind";
        QTest::newRow("nothing") << false << false << false << false << "";
    }
    void firstAvailableInOrder()
    {
        QFETCH(bool, gnome);
        QFETCH(bool, gnomeRefuses);
        QFETCH(bool, pm);
        QFETCH(bool, logind);
        QFETCH(QString, holder);

        Inhibitors services;
        if (gnome)
            QVERIFY(services.startGnome(gnomeRefuses ? Reply::refuse : Reply::grant));
        if (pm)
            QVERIFY(services.startPowerManagement());
        if (logind)
            QVERIFY(services.startLogind());

        DBusSleepAssertion assertion = makeAssertion();
        // Connected before the first wish, so that no change is missed and the counts below are
        // exact.
        QSignalSpy held(&assertion, &SleepAssertion::heldChanged);
        assertion.setWanted(true, kReason);
        if (holder.isEmpty()) {
            // Every service is asked in turn and answers at once that it does not exist.
            QTest::qWait(300);
            // The signal reports a change of what is held, not of what is wanted. A wish that was
            // never fulfilled gives none, neither when made nor when dropped.
            QVERIFY(held.isEmpty());
            QVERIFY(!assertion.isHeld());
            assertion.setWanted(false, {});
            QVERIFY(held.isEmpty());
            return;
        }
        QVERIFY(waitUntil([&] { return held.size() == 1; }));
        QCOMPARE(held.first().first().toBool(), true);
        QVERIFY(assertion.isHeld());

        // The services after the holder are never asked.
        const bool gnomeHolds = holder == QStringLiteral("gnome");
        const bool pmHolds = holder == QStringLiteral("pm");
        using Calls = QList<QVariantList>;
        const Calls gnomeInhibit{{QStringLiteral("telvane-server"), 0u, kReason, 4u}};
        const Calls pmInhibit{{QStringLiteral("Telvane Server"), kReason}};
        // A refused call is in the log too, so GNOME shows one Inhibit whenever it is present.
        // PowerManagement is asked only when GNOME did not take the assertion.
        QCOMPARE(services.gnomeCalls("Inhibit"), gnome ? gnomeInhibit : Calls{});
        QCOMPARE(services.pmCalls("Inhibit"), pm && !gnomeHolds ? pmInhibit : Calls{});
        const QList<Inhibitor> locks = services.logindLocks();
        // logind hands out a descriptor instead of a cookie, so its lock is checked in logind's
        // own list.
        if (holder == QStringLiteral("logind")) {
            QCOMPARE(locks.size(), 1);
            QCOMPARE(locks[0].what, QStringLiteral("idle"));
            QCOMPARE(locks[0].who, QStringLiteral("Telvane Server"));
            QCOMPARE(locks[0].why, kReason);
            QCOMPARE(locks[0].mode, QStringLiteral("block"));
        } else {
            QVERIFY(locks.isEmpty());
        }

        assertion.setWanted(false, {});
        // Checked without waiting: giving up the wish changes the state and signals within the
        // call. The release message to the service arrives later and is polled for.
        QCOMPARE(held.size(), 2);
        QCOMPARE(held.last().first().toBool(), false);
        QVERIFY(!assertion.isHeld());
        if (gnomeHolds)
            QVERIFY(waitUntil([&] { return services.gnomeCalls("Uninhibit").size() == 1; }));
        if (pmHolds)
            QVERIFY(waitUntil([&] { return services.pmCalls("UnInhibit").size() == 1; }));
        // The argument must be the cookie from the grant, 41 here and 77 for PowerManagement. A
        // GNOME that refused gave no cookie and must get no Uninhibit.
        QCOMPARE(services.gnomeCalls("Uninhibit"), gnomeHolds ? Calls{{41u}} : Calls{});
        QCOMPARE(services.pmCalls("UnInhibit"), pmHolds ? Calls{{77u}} : Calls{});
        // Closing the descriptor is logind's release.
        QVERIFY(waitUntil([&] { return services.logindLocks().isEmpty(); }));
    }

    // The wish changes while the session manager is still answering: the last wish wins.
    void wishChangedDuringTheCall_data()
    {
        // The wishes are made one after the other during a single unanswered call.
        QTest::addColumn<QList<bool>>("wishes");
        QTest::newRow("on, off") << QList<bool>{true, false};
        QTest::newRow("on, off, on") << QList<bool>{true, false, true};
    }
    void wishChangedDuringTheCall()
    {
        QFETCH(QList<bool>, wishes);
        Inhibitors services;
        QVERIFY(services.startGnome(Reply::slow));
        DBusSleepAssertion assertion = makeAssertion();
        QSignalSpy held(&assertion, &SleepAssertion::heldChanged);
        // The loop does not return to the event loop, so all wishes are made before the delayed
        // answer can be handled.
        for (bool wish : wishes)
            assertion.setWanted(wish, kReason);
        const bool last = wishes.last();
        // A signal is expected even if the last wish is off: the late grant still arrives and then
        // has to be given back.
        QVERIFY(waitUntil([&] { return !held.isEmpty(); }));
        if (!last)
            QVERIFY(waitUntil([&] { return services.gnomeCalls("Uninhibit").size() == 1; }));
        // Longer than the mock's delay of 400 ms, so a surplus second request would have been made
        // and answered by now.
        QTest::qWait(600);
        QCOMPARE(assertion.isHeld(), last);
        // One call also suffices for "on, off, on": the pending request serves the renewed wish.
        QCOMPARE(services.gnomeCalls("Inhibit").size(), 1);
        QCOMPARE(services.gnomeCalls("Uninhibit").size(), last ? 0 : 1);
        QCOMPARE(held.last().first().toBool(), last);
    }

    // Asked again while held, nothing more is taken.
    void heldOnce()
    {
        Inhibitors services;
        QVERIFY(services.startGnome());
        DBusSleepAssertion assertion = makeAssertion();
        assertion.setWanted(true, kReason);
        // The repeated wishes come after the grant, unlike in the test above, where the call is
        // still open.
        QVERIFY(waitUntil([&] { return assertion.isHeld(); }));
        assertion.setWanted(true, kReason);
        assertion.setWanted(true, kReason);
        // Time for a surplus Inhibit to reach the mock before the calls are counted.
        QTest::qWait(200);
        QCOMPARE(services.gnomeCalls("Inhibit").size(), 1);
    }

    // Destroying the assertion must release the lock without a setWanted(false) before it. The
    // inner block ends its life while the mocked logind goes on running and can be asked.
    void goneWithItsOwner()
    {
        Inhibitors services;
        QVERIFY(services.startLogind());
        {
            DBusSleepAssertion assertion = makeAssertion();
            assertion.setWanted(true, kReason);
            QVERIFY(waitUntil([&] { return assertion.isHeld(); }));
            QCOMPARE(services.logindLocks().size(), 1);
        }
        QVERIFY(waitUntil([&] { return services.logindLocks().isEmpty(); }));
    }
};

QTEST_GUILESS_MAIN(TestKeepAwakeAssertion)
#include "tst_KeepAwakeAssertion.moc"
