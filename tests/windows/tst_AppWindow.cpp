/*
 * Checks which content the main window shows for a page and a server state, then how the one
 * shared window behaves while a server starts, stops and changes port. The first part feeds rows
 * of inputs to AppWindowContent::compute without showing a window. The rest drives
 * AppWindow::shared() and AppRouter::shared() and reads the outcome from the view's widgets, the
 * saved settings and the renderer processes. Qt Test runs the slots in the order of declaration,
 * and later ones build on what earlier ones leave: the window, the current page, and whether the
 * server runs.
 */
#include "shell/AppWindow.h"
#include "shell/AppWindowContent.h"
#include "shell/AppWindowView.h"
#include "windows/LocalPageDelegate.h"
#include "windows/PageWindows.h"
#include "windows/ShellTestSupport.h"
#include "windows/StudioWebView.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QToolButton>

using namespace telvane;
using namespace telvane::test;

using Body = AppWindowContent::Body;
using Page = AppRouter::Page;

// Qt Test keeps column values as QVariants, so the types passed to addColumn and QFETCH below have
// to be declared as metatypes.
Q_DECLARE_METATYPE(telvane::AppRouter::Page)
Q_DECLARE_METATYPE(telvane::AppWindowContent::Inputs)
Q_DECLARE_METATYPE(telvane::AppWindowContent)

namespace {

// Inputs for a running server with a folder set; the rows change single fields from here. With no
// arguments nothing in them calls for a banner.
AppWindowContent::Inputs running(bool online = true, bool remount = false)
{
    AppWindowContent::Inputs inputs;
    inputs.running = true;
    inputs.hasMediaRoot = true;
    inputs.folderOnline = online;
    inputs.hasRemountURL = remount;
    inputs.folderName = QStringLiteral("Movies");
    inputs.localURL = QUrl(QStringLiteral("http://127.0.0.1:3000"));
    return inputs;
}

// Expected content for a framed studio page. The banner fields stay at their defaults, so a row
// that expects a banner has to add it.
AppWindowContent studio(const QString& identity, const QString& url)
{
    AppWindowContent content;
    content.body = Body::studio;
    content.framed = true;
    content.studioIdentity = identity;
    content.studioUrl = QUrl(url);
    return content;
}

// The engine's renderer processes started by this program (a renderer's parent is the engine's
// zygote, whose parent is this program).
QStringList rendererProcesses()
{
    // Gives the parent's process id, or an empty string when the process has ended or its file
    // can't be read. For "42 (my prog) S 17 ..." the text after the last parenthesis splits into
    // "S", "17" and so on, so field 1 is the parent, 17.
    const auto parentOf = [](const QString& pid) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return QString();
        const QByteArray text = stat.readAll();
        // The command's name is in parentheses and may hold blanks.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        return fields.size() > 1 ? QString::fromLatin1(fields.at(1)) : QString();
    };
    const QString self = QString::number(QCoreApplication::applicationPid());
    QStringList renderers;
    // Directories that are no process, and processes that end during the walk, either fail to open
    // or lack the renderer switch, and are passed over.
    for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
        if (!cmdline.open(QIODevice::ReadOnly) || !cmdline.readAll().contains("--type=renderer"))
            continue;
        // Climbs the chain of parents until it meets this program. With renderer 300, zygote 200
        // and this program 100, the steps are 200, then 100, a match. Process 1 or an unreadable
        // parent ends the climb, so renderers of other programs are left out.
        for (QString up = parentOf(pid); !up.isEmpty() && up != QLatin1String("1");
             up = parentOf(up)) {
            if (up == self) {
                renderers << pid;
                break;
            }
        }
    }
    return renderers;
}

// The text has to match in full. isVisibleTo asks whether the label would show if `root` did, so
// the answer doesn't depend on the window itself being open.
bool labelShown(QWidget* root, const QString& text)
{
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(root))
            return true;
    return false;
}

} // namespace

// The main window: what each page shows, and the window's behaviour around a real server.
class TestAppWindow : public QObject
{
    Q_OBJECT

    std::unique_ptr<ShellModels> m_models;
    // The shared window gets the addresses of this workspace and of the menu below, so both are
    // members that last through all the slots.
    RecordingWorkspace m_workspace;
    QMenu m_appMenu;

    AppWindowView* view() const { return AppWindow::shared().view(); }
    // Valid only between initTestCase, which makes the models, and cleanupTestCase, which drops
    // them.
    ServerManager& server() const { return *m_models->server; }

    // Waits up to 20 seconds for the server to run and reports its status message if it doesn't.
    // The check returns from this helper only: after a failure the calling slot still goes on with
    // its next line.
    void startServer()
    {
        server().start(true);
        QVERIFY2(waitUntil([this] { return m_models->running(); }, 20000),
                 qPrintable(server().status().message()));
    }

private slots:
    // Supplies the rows for the slot of the same name without "_data", which runs once for each
    // row with that row's page, inputs and expected content.
    void contentFollowsPageAndState_data()
    {
        QTest::addColumn<Page>("page");
        QTest::addColumn<AppWindowContent::Inputs>("inputs");
        QTest::addColumn<AppWindowContent>("expected");

        // Default content is what home expects: no frame and no banners, even with the server
        // running.
        AppWindowContent home;
        QTest::newRow("home has no frame") << Page::home() << running() << home;
        AppWindowContent settings;
        settings.body = Body::settings;
        settings.framed = true;
        QTest::newRow("settings") << Page::settings() << AppWindowContent::Inputs() << settings;

        AppWindowContent starting;
        starting.body = Body::starting;
        starting.framed = true;
        // Holds everything that could raise a banner: an offline folder, a remount URL and a port
        // notice. The placeholder is still expected bare, so the running state has to be decided
        // before the banners.
        AppWindowContent::Inputs stoppedOffline = running(false, true);
        stoppedOffline.running = false;
        stoppedOffline.portNotice = QStringLiteral("Port 3000 was in use");
        QTest::newRow("source while not running: placeholder, no banners")
            << Page::sourcePage("local") << stoppedOffline << starting;
        QTest::newRow("folder steps while not running")
            << Page::folderSteps() << stoppedOffline << starting;
        QTest::newRow("folder steps running")
            << Page::folderSteps() << running()
            << studio("folderSteps", "http://127.0.0.1:3000/studio/setup?source=local");

        QTest::newRow("remote never shows the offline banner")
            << Page::sourcePage("remote") << running(false, true)
            << studio("remote", "http://127.0.0.1:3000/studio?source=remote");

        // Without a remount URL the offline text asks for the drive to be plugged in, and there is
        // no reconnect button.
        AppWindowContent drive = studio("local", "http://127.0.0.1:3000/studio?source=local");
        drive.offlineText =
            QStringLiteral("Your video folder “Movies” is offline. Plug in its drive.");
        QTest::newRow("local, drive offline")
            << Page::sourcePage("local") << running(false) << drive;

        // The same offline folder with a remount URL counts as a network share: the text changes
        // and the reconnect button appears. The port notice shows beside it, so neither banner
        // displaces the other.
        AppWindowContent share = studio("local", "http://127.0.0.1:3000/studio?source=local");
        share.offlineText = QStringLiteral(
            "Your video folder “Movies” is offline: its network share isn't connected.");
        share.reconnectButton = true;
        share.portNotice = QStringLiteral("Port 3000 was in use");
        AppWindowContent::Inputs both = running(false, true);
        both.portNotice = share.portNotice;
        QTest::newRow("local, share offline, port notice")
            << Page::sourcePage("local") << both << share;

        // A failed save is expected on home and settings. The remote studio page gets the same
        // inputs and must leave the problem out.
        AppWindowContent::Inputs unsaved = running();
        unsaved.saveProblem =
            QStringLiteral("Couldn't save your settings: No space left on device");
        AppWindowContent homeUnsaved;
        homeUnsaved.saveProblem = unsaved.saveProblem;
        QTest::newRow("a failed save on home") << Page::home() << unsaved << homeUnsaved;
        AppWindowContent settingsUnsaved = settings;
        settingsUnsaved.saveProblem = unsaved.saveProblem;
        QTest::newRow("a failed save on settings")
            << Page::settings() << unsaved << settingsUnsaved;
        QTest::newRow("a studio page keeps to its own banners")
            << Page::sourcePage("remote") << unsaved
            << studio("remote", "http://127.0.0.1:3000/studio?source=remote");

        // The folder is offline and still has a name here; the missing media root alone must keep
        // the banner away.
        AppWindowContent::Inputs noFolder = running(false);
        noFolder.hasMediaRoot = false;
        QTest::newRow("no folder set: no offline banner")
            << Page::sourcePage("local") << noFolder
            << studio("local", "http://127.0.0.1:3000/studio?source=local");
    }

    void contentFollowsPageAndState()
    {
        QFETCH(Page, page);
        QFETCH(AppWindowContent::Inputs, inputs);
        QFETCH(AppWindowContent, expected);
        // The fields are compared one by one, so a failing row names the field that differs.
        const AppWindowContent content = AppWindowContent::compute(page, inputs);
        QCOMPARE(content.body, expected.body);
        QCOMPARE(content.framed, expected.framed);
        QCOMPARE(content.studioIdentity, expected.studioIdentity);
        QCOMPARE(content.studioUrl, expected.studioUrl);
        QCOMPARE(content.offlineText, expected.offlineText);
        QCOMPARE(content.reconnectButton, expected.reconnectButton);
        QCOMPARE(content.portNotice, expected.portNotice);
        QCOMPARE(content.saveProblem, expected.saveProblem);
    }

    // Runs before the other slots, the data-driven one included. The opener and the menu are in
    // place before the window is first shown.
    void initTestCase()
    {
        m_models = std::make_unique<ShellModels>();
        m_appMenu.addAction(QStringLiteral("Quit Telvane Server"));
        AppWindow::shared().setOpener(&m_workspace);
        AppWindow::shared().setApplicationMenu(&m_appMenu);
    }

    // Makes the window for the first time, which the size checks rely on: later slots move and
    // resize it, and the frame is saved.
    void windowIsMadeOnceWithItsSizeAndFrame()
    {
        AppWindow::shared().show(*m_models->settings, server(), Page::home());
        QWidget* window = AppWindow::shared().window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), QStringLiteral("Telvane"));
        QCOMPARE(window->size(), QSize(860, 760));
        QCOMPARE(window->minimumSize(), QSize(620, 480));
        // Without a tray the header carries the application menu.
        auto* menuButton = view()->findChild<QToolButton*>();
        QVERIFY(menuButton && menuButton->isVisible());
        QCOMPARE(menuButton->menu(), &m_appMenu);
        window->grab().save(QStringLiteral(TELVANE_BUILD_BINDIR "/../tests/windows/home.png"));
        // A tray that comes up later takes the menu over; it is set back for what follows.
        AppWindow::shared().setApplicationMenu(nullptr);
        QVERIFY(!menuButton->isVisible());
        AppWindow::shared().setApplicationMenu(&m_appMenu);
        QVERIFY(menuButton->isVisible());
        QCOMPARE(menuButton->menu(), &m_appMenu);

        window->move(60, 40);
        // A window manager may carry out a move later, so the position is polled before the close
        // that has to save it.
        QTRY_COMPARE(window->pos(), QPoint(60, 40));
        window->close();
        QVERIFY(!window->isVisible());
        QVERIFY(QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
                    .contains(QStringLiteral("TelvaneAppWindow")));
        AppWindow::shared().show(*m_models->settings, server(), Page::settings());
        // The same pointer after a close and a second show proves that closing only hid the
        // window.
        QCOMPARE(AppWindow::shared().window(), window);
        QVERIFY(window->isVisible());
        QCOMPARE(AppRouter::shared().page(), Page::settings());
        QVERIFY(view()->findChild<QPushButton*>(QString())->isVisible());
    }

    void framesAreSavedShortlyAfterEachChangeWithoutAClose()
    {
        // Read as the next run would, after a crash that closed nothing.
        const auto savedFrame = [](const QString& key) {
            // The saved value is in Qt's own geometry format, so a widget that is never shown
            // decodes it. A missing or unusable value gives an empty rectangle, which lets the
            // polling below try again.
            const QByteArray saved =
                QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
                    .value(key)
                    .toByteArray();
            QWidget probe;
            return probe.restoreGeometry(saved) ? probe.geometry() : QRect();
        };
        AppWindow::shared().show(*m_models->settings, server(), Page::home());
        QWidget* window = AppWindow::shared().window();
        // Only the window and its frame matter here, so nothing waits for the page to load.
        PageWindows::shared().open(QUrl(QStringLiteral("http://127.0.0.1:9/admin")));
        QWidget* admin = PageWindows::shared().windows().value("admin").window;
        QVERIFY(admin);
        QVERIFY(QTest::qWaitForWindowExposed(admin));

        const QList<std::pair<QWidget*, QString>> windows{
            {window, QStringLiteral("TelvaneAppWindow")},
            {admin, PageWindows::frameKey(QStringLiteral("admin"))}};
        const QRect frame(120, 90, 900, 700);
        // The frame has to be reached on screen before the saved copy is polled, or the comparison
        // could run against a change not yet made.
        for (const auto& [shown, key] : windows) {
            shown->setGeometry(frame);
            QTRY_COMPARE(shown->geometry(), frame);
            QTRY_COMPARE(savedFrame(key), frame);
        }
        // Moving on again saves the new place, not the first one.
        window->move(200, 150);
        QTRY_COMPARE(savedFrame(QStringLiteral("TelvaneAppWindow")).topLeft(), QPoint(200, 150));
        // Both windows are still open, so the saved frames can't have come from a close.
        QVERIFY(window->isVisible() && admin->isVisible());
        // Left open, this window could keep a renderer alive, and the later wait for no renderers
        // at all would run out.
        admin->close();
    }

    void sourcePageWaitsForTheServerThenShowsTheStudio()
    {
        // No slot has started the server yet, so the page first shows the placeholder; once the
        // server runs, the studio view has to take its place without another setPage.
        AppRouter::shared().setPage(Page::sourcePage("local"));
        QVERIFY(labelShown(view(), QStringLiteral("Starting the server…")));
        startServer();
        auto* studio = qobject_cast<StudioWebView*>(view()->body());
        QVERIFY(studio);
        QCOMPARE(studio->url().path(), QStringLiteral("/studio"));
        QCOMPARE(studio->url().query(), QStringLiteral("source=local"));
    }

    void switchingSourcesMakesAFreshView()
    {
        // Goes on from the local page of the slot before. The guarded pointer turns null once the
        // view is deleted, which may take some turns of the event loop, hence the polling at the
        // end.
        QPointer<StudioWebView> local = qobject_cast<StudioWebView*>(view()->body());
        QVERIFY(local);
        // The same page again keeps the view.
        AppRouter::shared().setPage(Page::sourcePage("local"));
        QCOMPARE(view()->body(), local.data());
        AppRouter::shared().setPage(Page::sourcePage("remote"));
        auto* remote = qobject_cast<StudioWebView*>(view()->body());
        QVERIFY(remote && remote != local);
        QCOMPARE(remote->url().query(), QStringLiteral("source=remote"));
        QTRY_VERIFY(local.isNull());
    }

    void closingEndsThePageAndReopeningMakesItAgain()
    {
        QPointer<QWidget> body = view()->body();
        QVERIFY(qobject_cast<StudioWebView*>(body));
        // A renderer has to exist first; otherwise the wait for none after the close would succeed
        // without proving anything.
        QVERIFY2(waitUntil([] { return !rendererProcesses().isEmpty(); }, 20000),
                 "the studio page has no renderer");
        AppWindow::shared().window()->close();
        // The page's renderer goes with its view, and no page is made while the window is
        // closed, also when the server comes back under the folder steps.
        QVERIFY2(waitUntil([] { return rendererProcesses().isEmpty(); }, 20000),
                 qPrintable(rendererProcesses().join(QLatin1Char(' '))));
        QVERIFY(body.isNull());
        QVERIFY(!qobject_cast<StudioWebView*>(view()->body()));

        // No page is passed, so the router's current page, the remote one, has to come back with a
        // new studio view.
        AppWindow::shared().show(*m_models->settings, server());
        QCOMPARE(AppRouter::shared().page(), Page::sourcePage("remote"));
        auto* studio = qobject_cast<StudioWebView*>(view()->body());
        QVERIFY(studio);
        QCOMPARE(studio->url().query(), QStringLiteral("source=remote"));
        QVERIFY(waitUntil([] { return !rendererProcesses().isEmpty(); }, 20000));
    }

    // Stopping the server under a source page sends the router home. The folder steps in the next
    // slot keep their page and fall back to the placeholder instead.
    void serverStopsUnderASourcePage()
    {
        server().stop();
        QVERIFY(waitUntil([this] { return !m_models->running(); }));
        QCOMPARE(AppRouter::shared().page(), Page::home());
    }

    void serverStopsUnderTheFolderSteps()
    {
        startServer();
        AppRouter::shared().setPage(Page::folderSteps());
        auto* steps = qobject_cast<StudioWebView*>(view()->body());
        QVERIFY(steps);
        QCOMPARE(steps->url().path(), QStringLiteral("/studio/setup"));
        server().stop();
        QVERIFY(waitUntil([this] { return !m_models->running(); }));
        QCOMPARE(AppRouter::shared().page(), Page::folderSteps());
        QVERIFY(labelShown(view(), QStringLiteral("Starting the server…")));
    }

    void portBannerUntilOk()
    {
        // Someone else holds the port: the server moves to the next one and says so.
        QTcpServer squatter;
        // Takes the configured port before the server starts, which forces it onto another one.
        // The listener lasts until the end of the slot.
        QVERIFY(squatter.listen(QHostAddress::Any, quint16(m_models->settings->port())));
        startServer();
        QVERIFY(server().portNotice());
        AppRouter::shared().setPage(Page::sourcePage("local"));
        QVERIFY(labelShown(view(), *server().portNotice()));
        QPushButton* ok = nullptr;
        for (QPushButton* button : view()->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("OK"))
                ok = button;
        QVERIFY(ok && ok->isVisible());
        // The click has to clear the notice in the server, not just in the view. The button is
        // read again afterwards, so the banner must be hidden rather than deleted on the spot.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!server().portNotice());
        QVERIFY(!ok->isVisible());
        server().stop();
        QVERIFY(waitUntil([this] { return !m_models->running(); }));
    }

    // The window was shown with references to the settings and the server, so it is closed before
    // the models that own them go.
    void cleanupTestCase()
    {
        AppWindow::shared().window()->close();
        m_models.reset();
    }
};

int main(int argc, char** argv)
{
    return runWebViewTest<TestAppWindow>(argc, argv);
}

#include "tst_AppWindow.moc"
