// The desktop is told when the station goes off the air and comes back: against a notification
// daemon mock on the private session bus and real fixture servers.
#include "app/MenuView.h"
#include "app/StationNotifier.h"
#include "platform/FreedesktopNotifications.h"
#include "platform/Workspace.h"
#include "supervision/Harness.h"
#include "support/DBusMock.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

// Serves both as the bus name the mock owns and as the interface of its methods and signals.
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// Keeps the URLs that MenuView opens, so that Show Log can be checked without starting a program.
// Remounts are dropped here; the reconnect test reads them from the Harness's own workspace.
class RecordingWorkspace : public Workspace
{
public:
    QList<QUrl> opened;
    void openUrl(const QUrl& url) override { opened.append(url); }
    void revealFolder(const QString&) override {}
    void openRemountUrl(const QUrl&) override {}
};

// The parts of one Notify call that the tests compare; the sender fields are checked in notices()
// and not kept.
struct Notice
{
    // The id of the notification this one takes the place of, or 0 for a new one.
    uint replaces = 0;
    QString summary;
    QString body;
    // A flat list in which keys and labels alternate: "reconnect", "Reconnect" is one button.
    QStringList actions;
};

// One station with the notifier as the application wires it.
struct NotifierWorld
{
    explicit NotifierWorld(bool launchedAtLogin = false)
        : menu(*world.settings, *world.manager, &workspace, [] {}),
          notifications(QDBusConnection::sessionBus(), QStringLiteral("Telvane Server"),
                        QStringLiteral("telvane-server")),
          notifier(*world.settings, *world.manager, notifications,
                   {[this](const QString& token) {
                        // Stands for opening the window. The token is kept even when it is empty,
                        // so the entries of `tokens` line up with the openings: two openings, the
                        // first with a token, give {"notice-token", ""}.
                        ++windowsOpened;
                        tokens << token;
                    },
                    menu.action(MenuAction::showLog), menu.action(MenuAction::reconnectFolder)},
                   launchedAtLogin)
    {}

    // The order of these members matters: they are built from top to bottom and destroyed in
    // reverse, and the menu and the notifier hold on to those above them. The counter and the
    // tokens come after the notifier, so its callback may run only once construction is complete.
    Harness world;
    RecordingWorkspace workspace;
    MenuView menu;
    FreedesktopNotifications notifications;
    StationNotifier notifier;
    int windowsOpened = 0;
    QStringList tokens;
};

std::unique_ptr<DBusMock> startDaemon()
{
    return DBusMock::startTemplate(DBusMock::Bus::Session, QStringLiteral("notification_daemon"),
                                   kService);
}

// Gives the calls since the mock started, oldest first. A notification that replaces another is a
// further call, so the count grows even though the user sees only one.
QList<Notice> notices(DBusMock& daemon)
{
    QList<Notice> result;
    for (const QVariantList& call : daemon.callsOf(kPath, QStringLiteral("Notify"))) {
        // The highest index read below is 5, but a call without its full eight arguments is not a
        // proper Notify and is left out.
        if (call.size() < 8)
            continue;
        // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout
        if (call.at(0).toString() != QStringLiteral("Telvane Server") ||
            call.at(2).toString() != QStringLiteral("telvane-server"))
            qWarning("unexpected sender fields: %s %s", qPrintable(call.at(0).toString()),
                     qPrintable(call.at(2).toString()));
        result.append({call.at(1).toUInt(), call.at(3).toString(), call.at(4).toString(),
                       call.at(5).toStringList()});
    }
    return result;
}

// The user chooses `action` on notification `id`. Our side learns the id from the daemon's answer,
// which may still be on its way: the choice is made again until `done` holds.
bool invoke(DBusMock& daemon, uint id, const QString& action, const std::function<bool()>& done)
{
    // The action is sent at least once, even if `done` already holds, and at most ten times a
    // second apart. A slow answer can therefore let one choice arrive twice.
    for (int attempt = 0; attempt < 10; ++attempt) {
        // "us" is the signal's D-Bus signature: the notification's id as an unsigned integer, then
        // the action's key.
        if (!daemon.emitSignal(kPath, kService, QStringLiteral("ActionInvoked"),
                               QStringLiteral("us"), {id, action}))
            return false;
        if (waitUntil(done, 1000))
            return true;
    }
    return false;
}

// Returns as soon as there are at least `count` calls, so it can't show that there are no more;
// tests that need an exact number compare the size afterwards.
bool waitForNotices(DBusMock& daemon, int count, int timeoutMs = 10000)
{
    return waitUntil([&] { return notices(daemon).size() >= count; }, timeoutMs);
}

} // namespace

class TestStationNotifier : public QObject
{
    Q_OBJECT

private slots:
    void normalStartStopAndRestartTellNothing()
    {
        auto daemon = startDaemon();
        QVERIFY(daemon);
        NotifierWorld station;
        station.world.manager->start(true);
        QVERIFY(station.world.waitForStatus(Kind::running));
        station.world.manager->restart();
        // The status may still be running from the first launch just after restart(). Waiting for
        // the second launch event first keeps the next wait from accepting that old state.
        QVERIFY(waitUntil([&] { return station.world.fixtureEvents("launch").size() == 2; }));
        QVERIFY(station.world.waitForStatus(Kind::running));
        station.world.manager->stop();
        QVERIFY(station.world.waitForStatus(Kind::stopped));
        // Silence can't be waited for, so a late notification gets 300 ms to arrive before the
        // count is taken.
        QTest::qWait(300);
        QCOMPARE(notices(*daemon).size(), 0);
    }

    void givingUpIsToldOnceAndReplacesTheLastOne()
    {
        auto daemon = startDaemon();
        QVERIFY(daemon);
        NotifierWorld station;
        // Set up before start(), so that every launch in this test prints the error and exits with
        // code 7, until the manager gives up.
        FixtureMode fixture({{"FIXTURE_MODE", "exit"},
                             {"FIXTURE_EXIT_CODE", "7"},
                             {"FIXTURE_PRINT", "TypeError: boom"}});
        // The line the fixture prints is part of the status message, and the notification's body
        // must be that same message.
        const QString message =
            QStringLiteral("Server keeps crashing: TypeError: boom. See the log.");
        station.world.manager->start(true);
        // The longer limit leaves room for the restarts and the delays between them.
        QVERIFY(
            waitUntil([&] { return station.world.manager->status().message() == message; }, 20000));
        QVERIFY(waitForNotices(*daemon, 1));
        QTest::qWait(300);
        // The five "Restarting in …" on the way were not the end and told nothing.
        QList<Notice> told = notices(*daemon);
        QCOMPARE(told.size(), 1);
        QCOMPARE(told[0].replaces, 0u);
        QCOMPARE(told[0].summary, QStringLiteral("Telvane Server is off the air"));
        QCOMPARE(told[0].body, message);
        // Three pairs: "default" is what a click on the notification itself chooses, while
        // "show-log" and "open" are its buttons.
        QCOMPARE(told[0].actions, (QStringList{"default", "Open Telvane", "show-log", "Show Log",
                                               "open", "Open Telvane"}));

        // The user's Show Log opens the log through the workspace, like the menu's item.
        QVERIFY(invoke(*daemon, 1, QStringLiteral("show-log"),
                       [&] { return !station.workspace.opened.isEmpty(); }));
        QCOMPARE(station.workspace.opened.first(),
                 QUrl::fromLocalFile(station.world.settings->logFile()));
        // At least one rather than exactly one, since invoke() may have sent the choice more than
        // once.
        QVERIFY(invoke(*daemon, 1, QStringLiteral("default"),
                       [&] { return station.windowsOpened >= 1; }));

        // Giving up again replaces the first notification instead of adding one.
        station.world.manager->start(true);
        // The message of the first failure stands until the new start takes hold. Without this
        // wait the next one could match that old message at once.
        QVERIFY(waitUntil([&] { return station.world.manager->status().kind() != Kind::failed; }));
        QVERIFY(
            waitUntil([&] { return station.world.manager->status().message() == message; }, 20000));
        QVERIFY(waitForNotices(*daemon, 2));
        told = notices(*daemon);
        QCOMPARE(told.size(), 2);
        // 1 is the id the mock gave the first notification, the same one the choices above were
        // made on.
        QCOMPARE(told[1].replaces, 1u);
    }

    void folderOfflineWhileOnTheAirAndItsReturn_data()
    {
        // Whether the folder has an address to remount it from; that alone changes the wording and
        // adds the Reconnect button.
        QTest::addColumn<bool>("share");
        // %1 stands for the folder's name, filled in by the test once the Harness has one.
        QTest::addColumn<QString>("body");
        QTest::addColumn<QStringList>("actions");
        QTest::newRow("drive") << false << "Video folder “%1” is offline: is the drive plugged in?"
                               << QStringList{"default", "Open Telvane"};
        QTest::newRow("share") << true
                               << "Video folder “%1” is offline: its network share isn't "
                                  "connected"
                               << QStringList{"default", "Open Telvane", "reconnect", "Reconnect"};
    }

    void folderOfflineWhileOnTheAirAndItsReturn()
    {
        QFETCH(bool, share);
        QFETCH(QString, body);
        QFETCH(QStringList, actions);
        auto daemon = startDaemon();
        QVERIFY(daemon);
        NotifierWorld station;
        Harness& world = station.world;
        const QString media = world.media.path();
        if (share)
            world.volumes.remount.insert(media, QUrl(QStringLiteral("smb://nas/films")));
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));

        // Changing the fake volumes is not noticed by itself; the settings look at them again in
        // refreshFolderStatus(), so the two lines go together.
        world.volumes.online.remove(media);
        world.settings->refreshFolderStatus();
        QVERIFY(waitForNotices(*daemon, 1));
        Notice offline = notices(*daemon).at(0);
        QCOMPARE(offline.summary, QStringLiteral("Video folder offline"));
        QCOMPARE(offline.body, body.arg(world.settings->folderName()));
        QCOMPARE(offline.actions, actions);
        // Asking again while it is still offline tells nothing more.
        world.settings->refreshFolderStatus();

        // The daemon hands over the activation token for the window an action brings up, just
        // before the action.
        QSignalSpy chosen(&station.notifications, &DesktopNotifications::actionInvoked);
        // Sent for the same id 1 as the action that follows; the token is matched to the choice by
        // that id.
        QVERIFY(daemon->emitSignal(kPath, kService, QStringLiteral("ActivationToken"),
                                   QStringLiteral("us"), {1u, QStringLiteral("notice-token")}));
        QVERIFY(invoke(*daemon, 1, QStringLiteral("default"),
                       [&] { return station.windowsOpened == 1; }));
        // The signal's third argument is the token, which must reach both this spy and the window
        // callback.
        QCOMPARE(chosen.first().at(2).toString(), QStringLiteral("notice-token"));
        QCOMPARE(station.tokens, QStringList{QStringLiteral("notice-token")});
        // It serves that action only.
        QVERIFY(invoke(*daemon, 1, QStringLiteral("default"),
                       [&] { return station.windowsOpened == 2; }));
        QCOMPARE(chosen.last().at(2).toString(), QString());
        QCOMPARE(station.tokens.last(), QString());

        if (share) {
            // The button runs the menu's reconnect action, and the request ends in the Harness's
            // workspace with the address inserted before the start.
            QVERIFY(invoke(*daemon, 1, QStringLiteral("reconnect"),
                           [&] { return !world.workspace.remounts.isEmpty(); }));
            QCOMPARE(world.workspace.remounts.first(), QUrl(QStringLiteral("smb://nas/films")));
        }

        world.volumes.online.insert(media);
        world.settings->refreshFolderStatus();
        QVERIFY(waitForNotices(*daemon, 2));
        QTest::qWait(300);
        const QList<Notice> told = notices(*daemon);
        // Exactly two: had the second look at the offline folder told anything, there would be
        // three.
        QCOMPARE(told.size(), 2);
        QCOMPARE(told[1].summary, QStringLiteral("Back on the air"));
        QCOMPARE(told[1].body, QStringLiteral("On the air — ") + media);
        // The good news takes the place of the offline notice, so the two never stand side by
        // side.
        QCOMPARE(told[1].replaces, 1u);
    }

    void aLoginLaunchWaitsForTheFirstStartToSettle()
    {
        auto daemon = startDaemon();
        QVERIFY(daemon);
        NotifierWorld station(true);
        Harness& world = station.world;
        // The fixture becomes healthy only after a while, which holds the status at starting long
        // enough for the folder to go and come back.
        FixtureMode fixture({{"FIXTURE_MODE", "healthy"}, {"FIXTURE_OK_AFTER", "5"}});
        const QString media = world.media.path();
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::starting));
        // The drive that holds the folder is still on its way while the first start runs.
        world.volumes.online.remove(media);
        world.settings->refreshFolderStatus();
        world.volumes.online.insert(media);
        world.settings->refreshFolderStatus();
        QVERIFY(world.waitForStatus(Kind::running));
        QTest::qWait(300);
        // Neither the loss nor the return was told, though both happened after start().
        QCOMPARE(notices(*daemon).size(), 0);

        // The same loss after the start has settled is told, so being launched at login delays the
        // notifications and doesn't switch them off.
        world.volumes.online.remove(media);
        world.settings->refreshFolderStatus();
        QVERIFY(waitForNotices(*daemon, 1));
        QCOMPARE(notices(*daemon).at(0).summary, QStringLiteral("Video folder offline"));
    }

    void noDaemonOrASilentOneHoldsNothingUp()
    {
        // No daemon at all: nothing is shown and nothing fails.
        {
            // The inner scope ends this station before the silent service takes the name, so it
            // can't answer to it or call it.
            NotifierWorld station;
            station.notifications.show(QStringLiteral("server"), {"summary", "body", {}});
            station.world.manager->start(true);
            QVERIFY(station.world.waitForStatus(Kind::running));
        }
        // A daemon that takes the call and never answers.
        auto silent = DBusMock::startObject(DBusMock::Bus::Session, kService, kPath, kService);
        QVERIFY(silent);
        // The signature lists Notify's eight arguments in order, from the sender's name to the
        // timeout, and "u" is the id returned. The body sleeps 30 seconds before it sets that
        // result.
        QVERIFY(silent->addMethod(kPath, kService, QStringLiteral("Notify"),
                                  QStringLiteral("susssasa{sv}i"), QStringLiteral("u"),
                                  QStringLiteral("import time; time.sleep(30); ret = 1")));
        NotifierWorld station;
        QElapsedTimer clock;
        clock.start();
        // Two different keys, so the second call can't be merged with the first or held back
        // behind its missing id. Waiting for either answer would break the one-second limit.
        station.notifications.show(QStringLiteral("server"), {"summary", "body", {}});
        station.notifications.show(QStringLiteral("folder"), {"summary", "body", {}});
        QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
        station.world.manager->start(true);
        QVERIFY(station.world.waitForStatus(Kind::running));
    }
};

QTEST_MAIN(TestStationNotifier)
#include "tst_StationNotifier.moc"
