/*
 * Drives the application's launch, its windows and its tray menu, then checks what opens, what the
 * taskbar shows and what the models hold. initTestCase() builds one AppDelegate and one
 * ActivationPolicy for all slots and gives the policy to the AppWindow and PageWindows singletons,
 * so settings and window state carry over from slot to slot. cleanup() stops the server and closes
 * the main window after each slot and each data row. Policy and settings are compared at once,
 * while what goes through the X server or a server start is polled.
 */
#include "app/AppDelegate.h"
#include "app/AppProcess.h"
#include "app/MenuView.h"
#include "platform/X11TaskbarHints.h"
#include "shell/AppWindow.h"
#include "shell/AppWindowView.h"
#include "shell/LocalWindows.h"
#include "windows/ActivationPolicy.h"
#include "windows/Dock.h"
#include "windows/LocalPageDelegate.h"
#include "windows/PageWindows.h"
#include "windows/ShellTestSupport.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QFileDialog>
#include <QMenu>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

// Read back from the X server, as the taskbar sees it.
bool skipsTaskbar(const QWidget* window)
{
    // The qualified name is needed: unqualified, it would find this function again instead of the
    // helper that takes the window's id as text.
    return telvane::test::skipsTaskbar(QString::number(window->winId()));
}

using Policy = ActivationPolicy::Policy;

} // namespace

// The composition root's launch decisions, the taskbar policy and the tray, in one process with
// real models, real windows and a real X server.
class TestShell : public QObject
{
    Q_OBJECT

    std::unique_ptr<FixtureResources> m_resources;
    // Declared after m_resources and so destroyed before it, because its server is given that
    // directory's path.
    std::unique_ptr<AppDelegate> m_delegate;
    // Declared before m_policy, which is given its address, so it outlives the policy.
    X11TaskbarHints m_taskbarHints;
    std::unique_ptr<ActivationPolicy> m_policy;
    QTemporaryDir m_videos;

    // Asked for anew each time, because there may be no window until something first shows it;
    // launchTable() and cleanup() test for null for that reason.
    QWidget* mainWindow() const { return AppWindow::shared().window(); }
    // As the windows process shows what the tray asks for.
    void showHere(const WindowRequest& request)
    {
        LocalWindows::show(request, m_delegate->settings(), m_delegate->server());
    }

private slots:
    void initTestCase()
    {
        // The window singletons get the policy before there is a delegate that could open a
        // window, so no window shows without one.
        m_policy = std::make_unique<ActivationPolicy>(&m_taskbarHints);
        AppWindow::shared().setActivationPolicy(m_policy.get());
        PageWindows::shared().setActivationPolicy(m_policy.get());
        m_resources = std::make_unique<FixtureResources>();
        const QString resources = m_resources->path();
        // The delegate gets a factory for its server instead of a finished one, as the server
        // needs the delegate's own settings. The path is captured by value, so the factory doesn't
        // depend on this function's locals.
        m_delegate =
            std::make_unique<AppDelegate>(SettingsPlatform{}, [resources](AppSettings& settings) {
                ServerPlatform platform;
                platform.resourceDir = resources;
                return std::make_unique<ServerManager>(settings, platform);
            });
        // Has to be in place before the launch slots run, since the windows that they expect are
        // opened through it.
        m_delegate->setWindowOpener([this](const WindowRequest& request) { showHere(request); });
        // A free port keeps the server clear of whatever else listens on this machine.
        m_delegate->settings().setPort(freePort());
        m_delegate->settings().setAnthropicKey(QStringLiteral("sk-test"));
        // The folder that the slots set as media root; it has to exist before a server is started
        // on it.
        QDir().mkpath(m_videos.path() + QStringLiteral("/Movies"));
        // Ties the policy to the setting from here on. Slots that change only the setting and then
        // expect another policy rely on this.
        Dock::follow(m_delegate->settings(), *m_policy);
    }

    // Two rules make up the table. The server starts when there is a folder, and a web library
    // alone doesn't count. The window opens unless the launch came from a login and the server
    // starts, so "login, folder" is the one row that expects no window.
    void launchTable_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("serverStarts");
        QTest::addColumn<bool>("windowOpens");
        const QStringList user{QStringLiteral("telvane-server")};
        const QStringList login{QStringLiteral("telvane-server"), QStringLiteral("--autostart")};
        QTest::newRow("user, folder") << user << "folder" << true << true;
        QTest::newRow("user, nothing") << user << "none" << false << true;
        QTest::newRow("user, web library only") << user << "web" << false << true;
        QTest::newRow("login, folder") << login << "folder" << true << false;
        QTest::newRow("login, nothing") << login << "none" << false << true;
        QTest::newRow("login, web library only") << login << "web" << false << true;
        // Only the argument of its own counts, not a folder named like it.
        QTest::newRow("argument as program name")
            << QStringList{QStringLiteral("--autostart")} << "folder" << true << true;
    }

    void launchTable()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, source);
        QFETCH(bool, serverStarts);
        QFETCH(bool, windowOpens);
        // Both sources are written in every row, also when empty, because the settings still hold
        // the row before: without that, "user, web library only" could start on the folder of an
        // earlier row.
        AppSettings& settings = m_delegate->settings();
        settings.setMediaRoot(source == "folder"
                                  ? std::optional<QString>(m_videos.path() + "/Movies")
                                  : std::nullopt);
        FtpSettings ftp;
        if (source == "web")
            ftp = FtpSettings{QStringLiteral("ftp.example.org"),
                              21,
                              QStringLiteral("me"),
                              QStringLiteral("secret"),
                              QStringLiteral("/index.json"),
                              QStringLiteral("https://videos.example.org"),
                              true};
        settings.setFtp(ftp);

        // The launch takes two calls in this order: the first gets the arguments, the second is
        // told whether there is a tray.
        m_delegate->applicationWillFinishLaunching(arguments);
        m_delegate->applicationDidFinishLaunching(true);
        ServerManager& server = m_delegate->server();
        // A start takes time and is polled for up to 20 seconds; where none is expected, the
        // status must still be stopped right after the launch.
        if (serverStarts)
            QVERIFY(waitUntil(
                [&server] {
                    return server.status().kind() == ServerManager::Status::Kind::running;
                },
                20000));
        else
            QCOMPARE(server.status(), ServerManager::Status::stopped());
        // A row that expects no window passes both when none was ever made and when an earlier one
        // is hidden.
        QCOMPARE(mainWindow() && mainWindow()->isVisible(), windowOpens);
    }

    // QTest calls this after each data row as well. The wait matters: the next row may expect a
    // stopped server right after its launch, and it uses the same port.
    void cleanup()
    {
        ServerManager& server = m_delegate->server();
        server.stop();
        QVERIFY(waitUntil([&server] { return server.status() == ServerManager::Status::stopped(); },
                          10000));
        // Closing only hides the window; the object stays and is shown again by the next slot.
        if (mainWindow())
            mainWindow()->close();
    }

    void withoutTrayTheWindowAlwaysOpens()
    {
        m_delegate->settings().setMediaRoot(m_videos.path() + "/Movies");
        // The same launch as the row "login, folder", which opens no window. Only the missing tray
        // makes the difference: without icon or window the user would have nothing to reach the
        // program by.
        m_delegate->applicationWillFinishLaunching({"telvane-server", "--autostart"});
        m_delegate->applicationDidFinishLaunching(false);
        QVERIFY(mainWindow()->isVisible());
    }

    void reopenRaisesTheSameWindowOnItsPage()
    {
        AppWindow::shared().show(m_delegate->settings(), m_delegate->server(),
                                 AppRouter::Page::settings());
        QWidget* window = mainWindow();
        // Window and body are remembered by address, to tell a raised window from a new one that
        // looks the same.
        QWidget* body = AppWindow::shared().view()->body();
        QVERIFY(window->isVisible());
        // The first reopen finds the window on screen and must change nothing, neither its content
        // nor its page.
        QCOMPARE(m_delegate->applicationShouldHandleReopen(), false);
        QCOMPARE(mainWindow(), window);
        QCOMPARE(AppWindow::shared().view()->body(), body);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::settings());
        QVERIFY(window->isVisible());

        // The second reopen finds it closed and must bring back the same object, still on the
        // settings page.
        window->close();
        QVERIFY(!window->isVisible());
        m_delegate->applicationShouldHandleReopen();
        QCOMPARE(mainWindow(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::settings());
        window->close();
    }

    void dockOffNeverShowsInTheTaskbar()
    {
        m_delegate->settings().setShowInDock(false);
        AppWindow::shared().show(m_delegate->settings(), m_delegate->server());
        QCOMPARE(m_policy->policy(), Policy::accessory);
        // The policy is known at once, but the hint has to reach the X server before it can be
        // read back.
        QVERIFY(waitUntil([this] { return skipsTaskbar(mainWindow()); }));
        mainWindow()->close();
        QCOMPARE(m_policy->policy(), Policy::accessory);
    }

    void dockOnFollowsTheOpenWindows()
    {
        m_delegate->settings().setShowInDock(true);
        // Created after the setting is written, so that only the changes caused by windows are
        // counted: one when the window opens, a second when it closes.
        QSignalSpy changes(m_policy.get(), &ActivationPolicy::policyChanged);

        AppWindow::shared().show(m_delegate->settings(), m_delegate->server());
        QCOMPARE(m_policy->policy(), Policy::regular);
        QVERIFY(waitUntil([this] { return !skipsTaskbar(mainWindow()); }));

        // A second call with nothing changed changes nothing.
        Dock::update(*m_policy);
        QCOMPARE(changes.count(), 1);

        // A dialog is a panel and does not keep the icon.
        QFileDialog dialog;
        // The dialog stays open until the end of the slot, so the return to accessory below also
        // proves that a visible dialog doesn't hold the policy.
        dialog.show();
        QVERIFY(!Dock::countsAsOpen(&dialog, nullptr));

        // The closing window still shows while it closes, and does not count.
        mainWindow()->close();
        QCOMPARE(m_policy->policy(), Policy::accessory);
        QCOMPARE(changes.count(), 2);
        dialog.close();
    }

    void dockOnWithTwoWindowsAndMinimized()
    {
        m_delegate->settings().setShowInDock(true);
        AppWindow::shared().show(m_delegate->settings(), m_delegate->server());
        // Nothing has to answer at this address; the test needs the window, not the page.
        PageWindows::shared().open(QUrl(QStringLiteral("http://127.0.0.1:9/admin")));
        PageWindow* admin = PageWindows::shared().windows().value("admin").window;
        QVERIFY(admin);
        QCOMPARE(m_policy->policy(), Policy::regular);
        QVERIFY(waitUntil([admin] { return !skipsTaskbar(admin); }));

        // One of two windows closes, and the main window alone keeps the policy regular.
        admin->close();
        QCOMPARE(m_policy->policy(), Policy::regular);

        // A minimised window still counts as open. If it didn't, its taskbar entry would go and
        // the user couldn't bring it back.
        mainWindow()->showMinimized();
        QVERIFY(waitUntil([this] { return mainWindow()->isMinimized(); }));
        // Asks for a new count while the window is minimised, so the policy is not just left over
        // from before.
        Dock::update(*m_policy);
        QCOMPARE(m_policy->policy(), Policy::regular);
        mainWindow()->showNormal();
        mainWindow()->close();
        QCOMPARE(m_policy->policy(), Policy::accessory);
    }

    void settingToggleAppliesAtOnceAndKeepsTheWindowInFront()
    {
        m_delegate->settings().setShowInDock(false);
        AppWindow::shared().show(m_delegate->settings(), m_delegate->server());
        QVERIFY(waitUntil([this] { return skipsTaskbar(mainWindow()); }));
        // The window has to be active before the switch, or the same check afterwards would not
        // show that it kept its place.
        QVERIFY(waitUntil([this] { return QApplication::activeWindow() == mainWindow(); }));

        // The screen passes the toggle's new value before the model has it.
        Dock::update(*m_policy, true);
        QCOMPARE(m_policy->policy(), Policy::regular);
        // Changing the taskbar hint must neither hide the window nor cost it the focus, so both
        // are checked again once the change has reached the X server.
        QVERIFY(waitUntil([this] { return !skipsTaskbar(mainWindow()); }));
        QVERIFY(mainWindow()->isVisible());
        QVERIFY(waitUntil([this] { return QApplication::activeWindow() == mainWindow(); }));

        // The setting itself was false throughout, so this leaves policy and model in agreement
        // for the next slot.
        Dock::update(*m_policy, false);
        QCOMPARE(m_policy->policy(), Policy::accessory);
        QVERIFY(waitUntil([this] { return skipsTaskbar(mainWindow()); }));
        mainWindow()->close();
    }

    void theTaskbarFollowsTheSettingWhereverItChanges()
    {
        AppSettings& settings = m_delegate->settings();
        settings.setShowInDock(false);
        AppWindow::shared().show(settings, m_delegate->server());
        QVERIFY(waitUntil([this] { return skipsTaskbar(mainWindow()); }));
        QVERIFY(waitUntil([this] { return QApplication::activeWindow() == mainWindow(); }));

        // No one but the model is told.
        settings.setShowInDock(true);
        // Compared without a wait or a call to Dock::update(): the change goes from the setter to
        // the policy by way of Dock::follow().
        QCOMPARE(m_policy->policy(), Policy::regular);
        QVERIFY(waitUntil([this] { return !skipsTaskbar(mainWindow()); }));
        QVERIFY(waitUntil([this] { return QApplication::activeWindow() == mainWindow(); }));
        settings.setShowInDock(false);
        QCOMPARE(m_policy->policy(), Policy::accessory);
        QVERIFY(waitUntil([this] { return skipsTaskbar(mainWindow()); }));
        mainWindow()->close();
    }

    // The model is the one that was told: a file changed behind its back (by another process,
    // or set aside as unreadable at start) does not move the windows.
    void theTaskbarFollowsTheModelNotTheFile()
    {
        AppSettings& settings = m_delegate->settings();
        settings.setShowInDock(false);
        // Written past the model, which goes on holding false, so opening the window must leave
        // the policy at accessory.
        storePreference(QStringLiteral("tl_showInDock"), true);
        AppWindow::shared().show(settings, m_delegate->server());
        QCOMPARE(m_policy->policy(), Policy::accessory);
        mainWindow()->close();

        // The same the other way round: the model holds true, the stored value is false, and the
        // window shows in the taskbar.
        settings.setShowInDock(true);
        storePreference(QStringLiteral("tl_showInDock"), false);
        AppWindow::shared().show(settings, m_delegate->server());
        QCOMPARE(m_policy->policy(), Policy::regular);
        mainWindow()->close();
        QCOMPARE(m_policy->policy(), Policy::accessory);
        // Leaves the model and the stored value both at false for the slots that follow.
        settings.setShowInDock(false);
    }

    void withoutATrayTheWindowsAlwaysShowInTheTaskbar()
    {
        // With the setting off the window would normally skip the taskbar. Without a tray that
        // would leave a minimised window out of reach, so the missing tray outweighs the setting.
        m_delegate->settings().setShowInDock(false);
        m_policy->setTrayPresent(false);
        AppWindow::shared().show(m_delegate->settings(), m_delegate->server());
        QCOMPARE(m_policy->policy(), Policy::regular);
        QVERIFY(waitUntil([this] { return !skipsTaskbar(mainWindow()); }));
        // Minimised, it stays there.
        mainWindow()->showMinimized();
        QVERIFY(waitUntil([this] { return mainWindow()->isMinimized(); }));
        Dock::update(*m_policy);
        QCOMPARE(m_policy->policy(), Policy::regular);

        // A tray that comes up brings the setting back into force.
        m_policy->setTrayPresent(true);
        Dock::update(*m_policy);
        QCOMPARE(m_policy->policy(), Policy::accessory);
        mainWindow()->showNormal();
        QVERIFY(waitUntil([this] { return skipsTaskbar(mainWindow()); }));
        mainWindow()->close();
    }

    void menuFollowsTheModelsAndActs()
    {
        // Keeps the URLs it is asked to open in a list, which the log entry is checked against
        // below.
        RecordingWorkspace workspace;
        bool quitAsked = false;
        MenuView menu(m_delegate->settings(), m_delegate->server(), &workspace,
                      [&quitAsked] { quitAsked = true; });
        // Looks the entry up by its text on each call, since texts change with the state: "Stop
        // Server" is not found until the server starts. The comparison is with the raw text,
        // including any "&" marks.
        const auto action = [&menu](const QString& text) -> QAction* {
            for (QAction* candidate : menu.menu()->actions())
                if (candidate->text() == text)
                    return candidate;
            return nullptr;
        };
        AppSettings& settings = m_delegate->settings();
        settings.setMediaRoot(m_videos.path() + "/Movies");
        // The menu redraws after the model changes, so the entries are used only once it shows
        // this state.
        QVERIFY(waitUntil([&] { return menu.menu()->actions().first()->text() == "Stopped"; }));

        // The switch writes the setting; the redrawn menu shows it.
        const bool before = settings.launchAtLogin();
        action(QStringLiteral("Start at Login"))->trigger();
        QCOMPARE(settings.launchAtLogin(), !before);
        QVERIFY(waitUntil([&] { return action("Start at Login")->isChecked() == !before; }));
        settings.setLaunchAtLogin(before);

        QMenu* keepAwake = action(QStringLiteral("Keep Computer Awake"))->menu();
        // The third entry is the mode "off". The submenu is fetched again for the check, so this
        // doesn't depend on the old one being kept.
        keepAwake->actions().at(2)->trigger();
        QCOMPARE(settings.keepAwake(), KeepAwakeMode::off);
        QVERIFY(waitUntil([&] {
            QMenu* submenu = action(QStringLiteral("Keep Computer Awake"))->menu();
            return submenu->actions().at(2)->isChecked() && !submenu->actions().at(0)->isChecked();
        }));
        settings.setKeepAwake(KeepAwakeMode::always);

        action(QStringLiteral("Start Server"))->trigger();
        // The button changes as soon as the server is starting, the status line only when it runs;
        // the player page is enabled only after the second.
        QVERIFY(waitUntil([&] { return action("Stop Server") != nullptr; }, 20000));
        QVERIFY(waitUntil(
            [&] { return menu.menu()->actions().first()->text().startsWith("On the air — "); },
            20000));
        QVERIFY(action(QStringLiteral("Open Player…"))->isEnabled());

        action(QStringLiteral("Show Log"))->trigger();
        QCOMPARE(workspace.opened, QList<QUrl>{QUrl::fromLocalFile(settings.logFile())});
        // Quitting goes to the callback given to the menu, so here it just sets the flag and the
        // test goes on.
        action(QStringLiteral("Quit Telvane Server"))->trigger();
        QVERIFY(quitAsked);
    }

    void anOpenMenuChangesInPlaceAndStaysOnScreen()
    {
        AppSettings& settings = m_delegate->settings();
        settings.setMediaRoot(m_videos.path() + "/Movies");
        MenuView menu(settings, m_delegate->server(), nullptr, [] {});
        QMenu* shown = menu.menu();
        QVERIFY(waitUntil([&] { return shown->actions().first()->text() == "Stopped"; }));
        // Low on the screen, as under a panel at the bottom.
        const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
        // The menu's bottom edge lies at the end of the available area, so one more line would
        // push it off the screen unless the menu moves up.
        shown->popup(QPoint(available.right() - shown->sizeHint().width(),
                            available.bottom() - shown->sizeHint().height()));
        QVERIFY(QTest::qWaitForWindowExposed(shown));
        // The actions are kept by address, to show later that the same ones are still in the menu.
        const QList<QAction*> before = shown->actions();
        // Only visible lines are counted, because the menu keeps its hidden ones in the same list.
        const int shownLines = int(
            std::count_if(before.begin(), before.end(), [](QAction* a) { return a->isVisible(); }));

        // Stopped, starting, on the air: lines change and one is added.
        m_delegate->server().start(true);
        QVERIFY(waitUntil(
            [&] { return shown->actions().first()->text().startsWith("On the air — "); }, 20000));
        // There is no event to wait for: the checks below are about things that must not happen,
        // so late layout changes get a moment to show.
        QTest::qWait(200);
        QVERIFY(shown->isVisible());
        QCOMPARE(shown->actions().first(), before.first());
        for (QAction* entry : before)
            QVERIFY2(shown->actions().contains(entry), qPrintable(entry->text()));
        const QList<QAction*> after = shown->actions();
        // The extra line is hidden rather than missing when stopped, so visible lines are counted
        // again. In the model's table a running server adds one, the address.
        QCOMPARE(int(std::count_if(after.begin(), after.end(),
                                   [](QAction* a) { return a->isVisible(); })),
                 shownLines + 1);
        QVERIFY2(available.contains(shown->geometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                       .arg(shown->x())
                                                                       .arg(shown->y())
                                                                       .arg(shown->width())
                                                                       .arg(shown->height())));
        // The open popup has to take on its new height as well; staying visible at the old one
        // would cut off a line.
        QCOMPARE(shown->height(), shown->sizeHint().height());

        // And back: the added line hides, nothing else moves.
        m_delegate->server().stop();
        QVERIFY(waitUntil([&] { return shown->actions().first()->text() == "Stopped"; }, 10000));
        QTest::qWait(200);
        QCOMPARE(shown->actions().first(), before.first());
        QVERIFY(available.contains(shown->geometry()));
        shown->hide();
    }

    void shortcutsWorkFromEveryWindow()
    {
        bool quitAsked = false;
        MenuView menu(m_delegate->settings(), m_delegate->server(), nullptr,
                      [&quitAsked] { quitAsked = true; });
        // This menu is built by hand and not by the delegate, so it needs an opener of its own
        // before Ctrl+O can show a window.
        menu.setWindowOpener([this](const WindowRequest& request) { showHere(request); });
        // Ctrl+O from a page window brings up the main window.
        PageWindows::shared().open(QUrl(QStringLiteral("http://127.0.0.1:9/admin")));
        PageWindow* admin = PageWindows::shared().windows().value("admin").window;
        QVERIFY(admin);
        // The key goes to the window with the focus, so the page window has to be active before it
        // is sent.
        QVERIFY(waitUntil([admin] { return QApplication::activeWindow() == admin; }));
        // Starts from a hidden main window, or its being visible later would prove nothing about
        // the shortcut.
        QVERIFY(!mainWindow() || !mainWindow()->isVisible());
        // Through the X server, as the keyboard sends them.
        QCOMPARE(runCommand(QStringLiteral("xdotool"), {"key", "ctrl+o"}), 0);
        QVERIFY(waitUntil([this] { return mainWindow() && mainWindow()->isVisible(); }));

        // Waiting for the main window to be active makes the second key arrive there, so the two
        // shortcuts are tried from two different windows.
        QVERIFY(waitUntil([this] { return QApplication::activeWindow() == mainWindow(); }));
        QVERIFY(!quitAsked);
        QCOMPARE(runCommand(QStringLiteral("xdotool"), {"key", "ctrl+q"}), 0);
        QVERIFY(waitUntil([&quitAsked] { return quitAsked; }));
        // cleanup() closes the main window only, so a page window left open here would still count
        // for the taskbar policy.
        admin->close();
    }

    void trayIconDocksAndShowsTheMenu()
    {
        // The tray comes before the icon, which has nowhere to dock until one is available.
        Tray tray;
        QVERIFY(tray.ready());
        QVERIFY(waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 5000));
        // Declared before the icon, so it outlives it: QSystemTrayIcon doesn't take ownership of
        // its context menu.
        MenuView menu(m_delegate->settings(), m_delegate->server(), nullptr, [] {});
        QSystemTrayIcon icon(QIcon(QStringLiteral(":/icons/tray-tv.svg")));
        icon.setContextMenu(menu.menu());
        icon.show();
        // The geometry becomes valid only when the icon has docked, so showing it is not proof
        // enough.
        QVERIFY(waitUntil([&icon] { return icon.geometry().isValid(); }, 5000));
        QVERIFY(icon.geometry().top() < 40);

        const QList<QAction*> actions = menu.menu()->actions();
        QVERIFY(!actions.isEmpty());
        QCOMPARE(actions.last()->text(), QStringLiteral("Quit Telvane Server"));
        QCOMPARE(actions.last()->shortcut(), QKeySequence(QStringLiteral("Ctrl+Q")));

        // Under the tray, as the desktop would open it.
        const QRect screen = QGuiApplication::primaryScreen()->geometry();
        menu.menu()->popup(QPoint(screen.right() - menu.menu()->sizeHint().width(), 34));
        QVERIFY(QTest::qWaitForWindowExposed(menu.menu()));
        // Exposed doesn't mean fully painted; the pause lets the menu finish before the picture is
        // taken.
        QTest::qWait(500);
        // Takes a picture of the whole screen. Its exit code isn't compared, so the picture
        // doesn't decide the test.
        runCommand(QStringLiteral("import"),
                   {QStringLiteral("-window"), QStringLiteral("root"),
                    QStringLiteral(TELVANE_BUILD_BINDIR "/../tests/app/tray-menu.png")});
        menu.menu()->hide();
    }

    // Runs once after the last slot, while the delegate and the members it uses still exist.
    void cleanupTestCase() { m_delegate->applicationWillTerminate(); }
};

// Hands the class to a runner of its own in place of QTEST_MAIN, and its result becomes the exit
// code.
int main(int argc, char** argv)
{
    return runWebViewTest<TestShell>(argc, argv);
}

#include "tst_Shell.moc"
