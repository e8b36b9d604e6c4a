/*
 * Drives real web views through the page policy: which links stay in the view, which go to the
 * opener, which open or reuse a page window, and which are dropped. It also covers the life of
 * page windows, from saved frames and full screen to load timeouts and teardown. Clicks and
 * scripts act on the pages; the results are read from the recording workspace, AppRouter,
 * PageWindows and the server's request log. The slots run in order and share state: the admin and
 * player windows opened early are used by later slots, and the token check reads requests made by
 * those before it.
 */
#include "shell/AppWindow.h"
#include "shell/AppWindowView.h"
#include "windows/AppRouter.h"
#include "windows/LocalPageDelegate.h"
#include "windows/PageWindows.h"
#include "windows/ServerUrls.h"
#include "windows/ShellTestSupport.h"
#include "windows/StudioWebView.h"
#include "windows/WebTestSupport.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QWebEngineView>

using namespace telvane;
using namespace telvane::test;

// The page policy against real pages in real web views, served by the fixture media server.
class TestPagePolicy : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellModels> m_models;
    // Stands in for the browser: addresses handed to the opener collect in `opened`. Slots that
    // look at the list clear it first, since it is shared by the whole run.
    RecordingWorkspace m_workspace;

    QUrl local(const QString& path) const
    {
        return serverPageUrl(m_models->server->localURL(), path);
    }
    // The same port under the name localhost instead of 127.0.0.1. The policy sees another site
    // because the host differs, yet the fixture server still answers, which the form post below
    // needs.
    QString other() const
    {
        return QStringLiteral("http://localhost:%1").arg(m_models->settings->port());
    }
    // Null whenever the main window's body is something other than a studio page, such as home or
    // settings.
    StudioWebView* studio() const
    {
        return qobject_cast<StudioWebView*>(AppWindow::shared().view()->body());
    }
    // `kind` is the key of a page window, such as "player" or "admin". The window has to be open
    // for the view to be of use.
    QWebEngineView* pageView(const QString& kind) const
    {
        return asWebView(PageWindows::shared().windows().value(kind).view);
    }
    // The web engine draws outside the widget's own painting: take the picture from the screen.
    void screenshot(QWidget* window, const QString& name)
    {
        // The picture is taken of the whole screen, so the window is raised and given half a
        // second to be drawn. The command's result is not looked at, so a missing picture fails no
        // test.
        window->raise();
        QTest::qWait(500);
        runCommand(QStringLiteral("import"),
                   {QStringLiteral("-window"), QStringLiteral("root"),
                    QStringLiteral(TELVANE_BUILD_BINDIR "/../tests/windows/") + name});
    }

private slots:
    void initTestCase()
    {
        // The server is started and awaited before the window is shown, so the studio page can
        // load at once rather than after a placeholder.
        m_models = std::make_unique<ShellModels>();
        AppWindow::shared().setOpener(&m_workspace);
        PageWindows::shared().setOpener(&m_workspace);
        // As the application does: the page windows send the running server's token.
        PageWindows::shared().setAppToken(
            [server = m_models->server.get()] { return server->appToken(); });
        m_models->server->start(true);
        QVERIFY2(waitUntil([this] { return m_models->running(); }, 20000),
                 qPrintable(m_models->server->status().message()));
        AppWindow::shared().show(*m_models->settings, *m_models->server,
                                 AppRouter::Page::sourcePage(QStringLiteral("local")));
        QVERIFY(studio());
        QVERIFY(waitForPage(asWebView(studio()->webView()), QStringLiteral("Studio local")));
        QCOMPARE(studio()->url(), QUrl(local(QStringLiteral("studio")).toString() +
                                       QStringLiteral("?source=local")));
        screenshot(AppWindow::shared().window(), QStringLiteral("studio-local.png"));
    }

    // The application's name has to come last, with the engine's own part still in front: it is
    // added to the default agent, not put in its place.
    void userAgentEndsInTelvaneMac()
    {
        const QString agent =
            runScript(asWebView(studio()->webView())->page(), QStringLiteral("navigator.userAgent"))
                .toString();
        QVERIFY2(agent.endsWith(QStringLiteral(" TelvaneMac")), qPrintable(agent));
        QVERIFY(agent.contains(QStringLiteral("QtWebEngine")));
    }

    // A link to another site is handed over once and the view stays where it was.
    void linkToAnotherSiteGoesToTheOpener()
    {
        m_workspace.opened.clear();
        QWebEngineView* view = asWebView(studio()->webView());
        const QUrl before = view->url();
        QVERIFY(clickElement(view, QStringLiteral("external")));
        QVERIFY(waitUntil([this] { return !m_workspace.opened.isEmpty(); }));
        QCOMPARE(m_workspace.opened, QList<QUrl>{QUrl(other() + QStringLiteral("/elsewhere"))});
        // The opener may be told before a wrong navigation would show, so the view gets a moment
        // to change before its address is compared.
        QTest::qWait(300);
        QCOMPARE(view->url(), before);
        QVERIFY(view->title().startsWith(QStringLiteral("Studio local")));
    }

    void scriptedNavigationCountsAsALinkClick()
    {
        // The engine reports a navigation started by a script like a link the user activated.
        m_workspace.opened.clear();
        QWebEngineView* view = asWebView(studio()->webView());
        const QUrl before = view->url();
        runScript(view->page(),
                  QStringLiteral("location.href = '%1/elsewhere'; true").arg(other()));
        QVERIFY(waitUntil([this] { return !m_workspace.opened.isEmpty(); }));
        QCOMPARE(m_workspace.opened, QList<QUrl>{QUrl(other() + QStringLiteral("/elsewhere"))});
        QCOMPARE(view->url(), before);
    }

    // Neither the opener nor the view may react. There is no event to wait for when nothing should
    // happen, so a fixed pause stands in for one.
    void otherSchemesAreDropped()
    {
        m_workspace.opened.clear();
        QWebEngineView* view = asWebView(studio()->webView());
        const QUrl before = view->url();
        QVERIFY(clickElement(view, QStringLiteral("custom")));
        QTest::qWait(500);
        QVERIFY(m_workspace.opened.isEmpty());
        QCOMPARE(view->url(), before);
    }

    // The first click makes the window and the second has to find it again. The count of 1 relies
    // on no other page window having been opened by the slots before.
    void newWindowToPlayerOpensOrReusesThePlayerWindow()
    {
        QVERIFY(clickElement(asWebView(studio()->webView()), QStringLiteral("player")));
        QVERIFY(waitUntil([] { return PageWindows::shared().windows().contains("player"); }));
        PageWindow* window = PageWindows::shared().windows().value("player").window;
        QCOMPARE(window->windowTitle(), QStringLiteral("Telvane Player"));
        QVERIFY(waitForPage(pageView("player"), QStringLiteral("Player")));

        QVERIFY(clickElement(asWebView(studio()->webView()), QStringLiteral("player")));
        QTest::qWait(500);
        QCOMPARE(PageWindows::shared().windows().size(), 1);
        QCOMPARE(PageWindows::shared().windows().value("player").window, window);
    }

    // The find link is on the server's own host and still goes to the browser, so the host alone
    // doesn't decide. Both addresses are awaited together and have to arrive in the order of the
    // clicks.
    void findLinksAndOtherSitesInNewWindowsGoToTheBrowser()
    {
        m_workspace.opened.clear();
        QVERIFY(clickElement(asWebView(studio()->webView()), QStringLiteral("findlink")));
        QVERIFY(clickElement(asWebView(studio()->webView()), QStringLiteral("externalblank")));
        QVERIFY(waitUntil([this] { return m_workspace.opened.size() == 2; }));
        QCOMPARE(m_workspace.opened[0], QUrl(local(QStringLiteral("api/find/link")).toString() +
                                             QStringLiteral("?title=x")));
        QCOMPARE(m_workspace.opened[1], QUrl(other() + QStringLiteral("/blank")));
        // Neither click may have left a page window behind, under the path's first part or under
        // the empty key.
        QVERIFY(!PageWindows::shared().windows().contains("api"));
        QVERIFY(!PageWindows::shared().windows().contains(""));
    }

    // Windows are shared by the first part of the path: /admin and /admin/upload both have the key
    // "admin", so the second open loads into the window that is already there.
    void adminPagesShareOneWindow()
    {
        PageWindows::shared().open(local(QStringLiteral("admin")));
        PageWindow* admin = PageWindows::shared().windows().value("admin").window;
        QVERIFY(admin);
        QVERIFY(waitForPage(pageView("admin"), QStringLiteral("Admin /admin")));
        PageWindows::shared().open(local(QStringLiteral("admin/upload")));
        QCOMPARE(PageWindows::shared().windows().value("admin").window, admin);
        QVERIFY(waitForPage(pageView("admin"), QStringLiteral("Admin /admin/upload")));
        QCOMPARE(admin->windowTitle(), QStringLiteral("Telvane Admin"));
        screenshot(admin, QStringLiteral("admin-window.png"));
    }

    void tlappSettingsShowsTheSettingsPageAndThePageStays()
    {
        // Hidden first, so that finding the window visible afterwards proves the link showed it.
        AppWindow::shared().window()->hide();
        QWebEngineView* admin = pageView("admin");
        const QUrl before = admin->url();
        QVERIFY(clickElement(admin, QStringLiteral("settings")));
        QVERIFY(waitUntil([] {
            return AppRouter::shared().page() == AppRouter::Page::settings() &&
                   AppWindow::shared().window()->isVisible();
        }));
        QTest::qWait(300);
        QCOMPARE(admin->url(), before);
        QVERIFY(admin->title().startsWith(QStringLiteral("Admin /admin/upload")));
    }

    // The counterpart of the settings link: the router's page changes, but the hidden main window
    // has to stay hidden.
    void tlappHomeSetsThePageWithoutRaisingTheWindow()
    {
        AppWindow::shared().window()->hide();
        QVERIFY(clickElement(pageView("admin"), QStringLiteral("home")));
        QVERIFY(waitUntil([] { return AppRouter::shared().page() == AppRouter::Page::home(); }));
        QTest::qWait(300);
        QVERIFY(!AppWindow::shared().window()->isVisible());
    }

    void unknownTlappHostIsSwallowed()
    {
        // A page that neither of the two known links leads to, so any routing by the unknown one
        // would show. The main window is still hidden from the slot before.
        AppRouter::shared().setPage(AppRouter::Page::connectWeb());
        m_workspace.opened.clear();
        QWebEngineView* admin = pageView("admin");
        const QUrl before = admin->url();
        QVERIFY(clickElement(admin, QStringLiteral("unknown")));
        QTest::qWait(500);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::connectWeb());
        QVERIFY(!AppWindow::shared().window()->isVisible());
        QVERIFY(m_workspace.opened.isEmpty());
        QCOMPARE(admin->url(), before);
    }

    // Unlike a link to the same site, a posted form stays in the view. The page reports the method
    // it received, which shows that the post was not turned into a plain GET. The admin view is
    // left on the other site afterwards.
    void formPostToAnotherSiteIsFollowedInTheView()
    {
        QWebEngineView* admin = pageView("admin");
        QVERIFY(clickElement(admin, QStringLiteral("submit")));
        QVERIFY(waitForPage(admin, QStringLiteral("Posted")));
        QCOMPARE(admin->url(), QUrl(other() + QStringLiteral("/posted")));
        QCOMPARE(runScript(admin->page(), QStringLiteral("document.getElementById('method')"
                                                         ".textContent"))
                     .toString(),
                 QStringLiteral("POST"));
    }

    // The pages' requests to the server, their images included, carry the application's token;
    // a request to another site (the form posted to it above) never does.
    void onlyTheServersOwnRequestsCarryTheToken()
    {
        // Written by the fixture server during the slots above, so this check is only worth
        // something after them.
        QFile log(m_models->settings->dataDir() + QStringLiteral("/fixture-requests.log"));
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString own = QStringLiteral("127.0.0.1:%1").arg(m_models->settings->port());
        QStringList pages;
        bool sawOther = false;
        for (const QByteArray& line : log.readAll().split('\n')) {
            const QList<QByteArray> fields = line.split(' ');
            if (fields.size() != 3 || fields[1] == "/api/auth/verify")
                continue;
            if (QString::fromLatin1(fields[0]) == own) {
                QCOMPARE(fields[2], QByteArray("app"));
                pages << QString::fromLatin1(fields[1]);
            } else {
                QCOMPARE(fields[2], QByteArray("none"));
                sawOther = true;
            }
        }
        // Without a request to the other site, the check for "none" would never have run. The
        // paths required below do the same for the server's own pages and an image.
        QVERIFY(sawOther);
        QVERIFY2(pages.contains(QStringLiteral("/studio")) &&
                     pages.contains(QStringLiteral("/pixel.svg")) &&
                     pages.contains(QStringLiteral("/admin")),
                 qPrintable(pages.join(QLatin1Char(' '))));
    }

    // The player window is still open from the earlier click. Closing it has to remove its entry
    // at once, while the window, the view and the delegate may be deleted a little later. A new
    // window then starts at the saved frame.
    void closingThePlayerLoadsEmptyHtmlAndTheNextOpenIsANewWindow()
    {
        QPointer<PageWindow> player = PageWindows::shared().windows().value("player").window;
        QVERIFY(player);
        const QRect frame(140, 120, 900, 620);
        player->setGeometry(frame);
        // The window manager has to have applied the frame before the close, since that frame is
        // what the reopened window is compared with.
        QTRY_COMPARE(player->geometry(), frame);
        // The page goes with its view at once: nothing of it plays on.
        QPointer<QWebEngineView> view = pageView("player");
        QPointer<LocalPageDelegate> delegate =
            PageWindows::shared().windows().value("player").delegate;
        QVERIFY(player->close());
        QVERIFY(!PageWindows::shared().windows().contains("player"));
        QVERIFY(waitUntil([&] { return player.isNull() && view.isNull() && delegate.isNull(); }));

        PageWindows::shared().open(local(QStringLiteral("player")));
        PageWindow* reopened = PageWindows::shared().windows().value("player").window;
        QVERIFY(reopened);
        QCOMPARE(reopened->geometry(), frame);
        QVERIFY(waitForPage(pageView("player"), QStringLiteral("Player")));
    }

    // The frame from before full screen is the one to be kept: a window closed while it fills the
    // screen must come back at 960 by 640, not at the size of the screen.
    void aFullScreenWindowReopensAtItsFrameNotFullScreen()
    {
        QPointer<PageWindow> player = PageWindows::shared().windows().value("player").window;
        QVERIFY(player);
        const QRect frame(100, 80, 960, 640);
        player->setGeometry(frame);
        QTRY_COMPARE(player->geometry(), frame);
        // A video left in full screen when the window closes.
        player->showFullScreen();
        QVERIFY(player->isFullScreen());
        QVERIFY(player->close());
        QVERIFY(waitUntil([&] { return player.isNull(); }));

        PageWindows::shared().open(local(QStringLiteral("player")));
        PageWindow* reopened = PageWindows::shared().windows().value("player").window;
        QVERIFY(reopened);
        QVERIFY(!reopened->isFullScreen());
        QCOMPARE(reopened->geometry(), frame);
    }

    // Opening an address whose window is minimized must reuse that window and restore it; loading
    // the page alone would leave it out of sight.
    void reopeningAMinimizedWindowBringsItBack()
    {
        PageWindow* admin = PageWindows::shared().windows().value("admin").window;
        QVERIFY(admin);
        admin->showMinimized();
        QVERIFY(admin->isMinimized());
        PageWindows::shared().open(local(QStringLiteral("admin/find")));
        QCOMPARE(PageWindows::shared().windows().value("admin").window, admin);
        QVERIFY(!admin->isMinimized());
        QVERIFY(admin->isVisible());
    }

    void leavingFullScreenKeepsTheWindowMaximized()
    {
        PageWindow* player = PageWindows::shared().windows().value("player").window;
        QVERIFY(player);
        QWebEngineView* view = pageView("player");
        // The window was reopened by an earlier slot and its page may still be loading, so the
        // button to click has to be awaited.
        QVERIFY(waitForPage(view, QStringLiteral("Player")));
        player->showMaximized();
        QVERIFY(player->isMaximized());
        QVERIFY(clickElement(view, QStringLiteral("fullscreen")));
        QVERIFY(waitUntil([player] { return player->isFullScreen(); }));
        // Full screen is entered and left through the page, so the window has to remember by
        // itself that it was maximized before.
        runScript(view->page(), QStringLiteral("document.exitFullscreen(); true"));
        QVERIFY(waitUntil([player] { return !player->isFullScreen(); }));
        QVERIFY(player->isMaximized());
        // Back to a normal window, so that the next slot doesn't start from a maximized one.
        player->showNormal();
    }

    void escapeLeavesFullScreen()
    {
        PageWindow* player = PageWindows::shared().windows().value("player").window;
        QVERIFY(player);
        QWebEngineView* view = pageView("player");
        QVERIFY(clickElement(view, QStringLiteral("fullscreen")));
        QVERIFY(waitUntil([player] { return player->isFullScreen(); }));
        // The key goes to whichever window has the focus, so this one has to be active before it
        // is sent.
        QVERIFY(waitUntil([player] { return QApplication::activeWindow() == player; }));
        // Through the X server, as the keyboard sends it.
        QCOMPARE(runCommand(QStringLiteral("xdotool"), {QStringLiteral("key"), "Escape"}), 0);
        QVERIFY(waitUntil([player] { return !player->isFullScreen(); }));
        // Window and page both have to leave full screen. If only the window did, the page would
        // still hold a full-screen element and be laid out for it.
        QVERIFY(waitUntil([view] {
            return runScript(view->page(), QStringLiteral("document.fullscreenElement === null"))
                .toBool();
        }));
    }

    void aLoadThatHangsIsStopped()
    {
        // The default of one minute is only compared; the load itself runs with 1.5 seconds to
        // keep the test short.
        QCOMPARE(LocalPageDelegate::kDefaultLoadTimeoutMs, 60000);
        // Takes the connection and never answers.
        QTcpServer silent;
        // No port is given, so the system picks a free one, which serverPort() then puts into the
        // address.
        QVERIFY(silent.listen(QHostAddress::LocalHost));
        QList<QTcpSocket*> held;
        connect(&silent, &QTcpServer::newConnection, this,
                [&] { held << silent.nextPendingConnection(); });
        const QUrl url(QStringLiteral("http://127.0.0.1:%1/studio").arg(silent.serverPort()));
        LocalPageDelegate delegate(url, &m_workspace);
        delegate.setLoadTimeoutMs(1500);
        // Declared after the delegate, so the view is destroyed first and never outlives the
        // delegate it was made with.
        std::unique_ptr<QWebEngineView> view(
            asWebView(testWebViews().makeView(&delegate, nullptr)));
        // Listens before the load starts, so that no signal is missed.
        QSignalSpy finished(view->page(), &QWebEnginePage::loadFinished);
        view->load(url);
        // The connection has arrived, so the load is truly under way; the failure below then comes
        // from the time limit and not from an address nobody answers.
        QVERIFY(waitUntil([&] { return !held.isEmpty(); }));
        QVERIFY(waitUntil([&] { return !finished.isEmpty(); }, 10000));
        QCOMPARE(finished.first().first().toBool(), false);
    }

    // A root address has no first path part, so its window is kept under the empty key and its
    // frame key is the bare prefix.
    void rootUrlOpensAWindowTitledTelvane()
    {
        PageWindows::shared().open(local(QString()));
        QVERIFY(PageWindows::shared().windows().contains(QString()));
        QCOMPARE(PageWindows::shared().windows().value(QString()).window->windowTitle(),
                 QStringLiteral("Telvane"));
        QCOMPARE(PageWindows::frameKey(QString()), QStringLiteral("TelvanePage-"));
    }

    void destroyingTheWindowsTakesTheirWebViewsAtOnce()
    {
        AppWindow::shared().show(*m_models->settings, *m_models->server,
                                 AppRouter::Page::sourcePage(QStringLiteral("local")));
        QVERIFY(studio());
        PageWindows::shared().open(local(QStringLiteral("player")));
        QPointer<QWebEngineView> player = pageView("player");
        QPointer<QWebEngineView> studioView = asWebView(studio()->webView());
        QVERIFY(player && studioView);
        // No turn of the event loop: the application's object goes right after.
        PageWindows::shared().destroyAll();
        AppWindow::shared().destroyWindow();
        // Checked without waiting, unlike after a close: both views have to be gone by the time
        // the two calls return.
        QVERIFY(player.isNull());
        QVERIFY(studioView.isNull());
        QVERIFY(PageWindows::shared().windows().isEmpty());
        QVERIFY(!AppWindow::shared().window() && !AppWindow::shared().view());
    }

    void cleanupTestCase()
    {
        // A copy, because closing a window removes its entry from the shared map during the loop.
        // After a full run the slot before has left no windows; this serves runs in which that
        // slot failed early or was not selected.
        const auto windows = PageWindows::shared().windows();
        for (const PageWindows::Entry& entry : windows)
            if (entry.window)
                entry.window->close();
        // Lets the closed windows finish being deleted before the models go, since the token
        // function set at the start holds a plain pointer to their server.
        QTest::qWait(100);
        m_models.reset();
    }
};

int main(int argc, char** argv)
{
    return runWebViewTest<TestPagePolicy>(argc, argv);
}

#include "tst_PagePolicy.moc"
