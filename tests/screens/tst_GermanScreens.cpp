// Every screen and its states in German, as on a desktop whose language is German: no text is
// left in English, and no text is cut at any width of the main window, its narrowest (620 px)
// first. German is longer than English; the pictures are saved as "de-….png".
#include "app/MenuView.h"
#include "screens/ConnectWebView.h"
#include "screens/GermanLook.h"
#include "screens/HomeTestModels.h"
#include "screens/HomeView.h"
#include "screens/ScreenPalettes.h"
#include "screens/SettingsModels.h"
#include "screens/SettingsView.h"
#include "screens/SetupWizardView.h"
#include "shell/AppWindowView.h"
#include "shell/MainWindowNavigator.h"
#include "support/KeyringDaemon.h"
#include "windows/AppRouter.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTcpServer>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

namespace {

using Kind = ServerManager::Status::Kind;
using SetupView::Inspection;
using SetupView::Suggestion;
using SetupView::Volume;

// A media server that is started and never answers: the screens stay at "starting".
void installSilentServer(const QString& resources)
{
    // Replaces the script in a test's own resource folder, so it has to run before the server is
    // started: a process already running would keep the old script. A failed open is recorded by
    // QVERIFY, which returns from this helper and not from the test that called it.
    QFile script(QDir(resources).filePath(QStringLiteral("server/server.js")));
    script.remove();
    QVERIFY(script.open(QIODevice::WriteOnly));
    // The empty timer keeps Node's event loop busy, so the process neither exits nor opens a port.
    // An empty script would end at once, and the screens would leave "starting".
    script.write("setInterval(() => {}, 1000);\n");
}

// Builds the "setup" answer that home() gives to the fixture server. The count of originals picks
// the case: converting(0) describes a running batch with 2 of 5 finished, converting(3,
// "wohnzimmer") describes three kept originals, no batch here, and another computer that is
// converting.
QJsonObject converting(int originals, const QString& elsewhere = {})
{
    // A batch and kept originals are never put into the same answer, because a conversion hides
    // the row of originals on the home screen, and that row could then not be looked at.
    QJsonObject convert =
        originals
            ? QJsonObject{{"active", 0}}
            : QJsonObject{{"active", 1},
                          {"batch", QJsonObject{{"progress", 0.4}, {"finished", 2}, {"total", 5}}}};
    if (!elsewhere.isEmpty())
        convert["elsewhere"] = QJsonObject{{"host", elsewhere}, {"here", false}};
    // The size is written as a double because 2500000000 is beyond a 32-bit int. It is sent with a
    // count of 0 too, which shows no row, since the count of files decides that.
    return {{"library", QJsonObject{{"total", 12}}},
            {"channels", QJsonArray{QJsonObject{}, QJsonObject{}}},
            {"originals", QJsonObject{{"files", originals}, {"bytes", 2500000000.0}}},
            {"convert", convert}};
}

// Shortens the waits of the web server form. Ten attempts 50 ms apart come to about half a second,
// far below the 20 s that webServerForm() allows for each result. Timings not set here keep their
// defaults.
ConnectWebTimings fastTimings()
{
    ConnectWebTimings timings;
    timings.settleMs = 100;
    timings.attemptIntervalMs = 50;
    timings.readyAttempts = 10;
    return timings;
}

} // namespace

// Each test brings the models into a state, shows the real view and hands the window to m_look
// under the name of the picture. What m_look finds does not stop the test; it is collected, and
// reportProblems(m_look.take()) fails the test at its end, so one run reports the problems of
// several states. A QVERIFY that fails earlier returns from the test at once, which is why
// cleanup() reports what was collected until then.
class TestGermanScreens : public QObject
{
    Q_OBJECT

    GermanLook m_look;

private slots:
    // The language is taken from the system and not set here, so the test has to be run in a
    // German locale. Elsewhere the first comparison fails, and Qt Test then runs none of the test
    // functions.
    void initTestCase()
    {
        QCOMPARE(installCatalogues(QLocale::system()), QStringLiteral("de"));
        QVERIFY(m_look.readCatalogues());
        // Style and palette are set before the first widget exists. The width of a text depends on
        // the style, so whether a text is cut can be judged only with the style fixed.
        QApplication::setStyle(screenStyle());
        QApplication::setPalette(lightPalette());
    }
    // What a test that stopped early had found.
    void cleanup() { reportProblems(m_look.take()); }

    // The check itself finds English: a text of the catalogue shown as it is in the source.
    void theCheckFindsEnglish()
    {
        const QString english = QStringLiteral("Stop Server");
        QLabel label(english);
        QVERIFY(!untranslatedTexts(shownTexts(&label), m_look.catalogue(), {}).isEmpty());
        // translate() returns the source text when the catalogue has no entry for it. The
        // comparison after this line therefore proves that there is a German text, before the
        // check is asked to accept it.
        label.setText(QCoreApplication::translate("telvane::HomeView", "Stop Server"));
        QVERIFY(label.text() != english);
        QCOMPARE(untranslatedTexts(shownTexts(&label), m_look.catalogue(), {}), QStringList());
        // Within a text put together from translated parts, and in a plural form.
        label.setText(QStringLiteral("Movies · Folder on this computer"));
        QVERIFY(!untranslatedTexts(shownTexts(&label), m_look.catalogue(), {}).isEmpty());
        // The count and the size are already filled in here, so the text no longer equals its
        // source in the catalogue. The check has to recognise the plural form around the numbers.
        label.setText(QStringLiteral("Originals kept: 2 files · 2.5 GB"));
        QVERIFY(!untranslatedTexts(shownTexts(&label), m_look.catalogue(), {}).isEmpty());
        // English that never went through a translation.
        label.setText(QStringLiteral("The folder is read-only. Pick another one."));
        QVERIFY(!untranslatedTexts(shownTexts(&label), m_look.catalogue(), {}).isEmpty());
        // The opposite case: German words beside an address. The address must not be taken for
        // English, or each screen that shows a share would be reported.
        label.setText(QStringLiteral("Filme · Netzwerkfreigabe · smb://nas.local/filme"));
        QCOMPARE(untranslatedTexts(shownTexts(&label), m_look.catalogue(), {}), QStringList());
    }

    // The name of a row is also the value that home() compares to choose its setup. A name added
    // here without a branch there would run as "no-source" and pass under the wrong name.
    void home_data()
    {
        QTest::addColumn<QString>("scene");
        for (const char* scene : {"no-source", "web-only", "starting", "converting", "originals",
                                  "failed", "offline-share", "offline-drive"})
            QTest::newRow(scene) << QString::fromLatin1(scene);
    }
    // Sets up the models for one scene, then builds the view on them, takes the picture and, for
    // two scenes, opens the confirmations. The models come first so that the view is built on the
    // finished state; only figures that the server sends may arrive later.
    void home()
    {
        QFETCH(QString, scene);
        HomeTestModels models;
        models.installServer();
        if (scene == QLatin1String("web-only")) {
            models.setWebLibrary();
        } else if (scene == QLatin1String("starting")) {
            // Overwrites the script that installServer() has just put there, and does so before
            // start(), so that the process started is the silent one.
            installSilentServer(models.resources.path());
            models.setFolder();
            models.server->start(true);
        } else if (scene == QLatin1String("converting") || scene == QLatin1String("originals")) {
            // The two scenes differ in more than the answer. "originals" has the folder alone,
            // three files and the other computer "wohnzimmer"; "converting" has a batch and also
            // the web library, which gives the second Remove button that is counted further down.
            const bool kept = scene == QLatin1String("originals");
            models.setFolder();
            if (!kept)
                models.setWebLibrary();
            models.answer({{"setup", converting(kept ? 3 : 0, kept ? "wohnzimmer" : QString())}});
            QVERIFY(models.startAndWait());
        } else if (scene == QLatin1String("failed")) {
            // Without its script the server cannot start. The status is compared right after
            // start() with no wait, so the failure has to be set before that call returns.
            QFile::remove(QDir(models.resources.path()).filePath("server/server.js"));
            models.setFolder();
            models.server->start(true);
            QCOMPARE(models.status(), Kind::failed);
        } else if (scene.startsWith(QLatin1String("offline"))) {
            // The remount address is what tells the two offline scenes apart: with it the card
            // speaks of a network share, without it of a drive. It is entered before the folder is
            // set, so that it is there at the first look.
            if (scene == QLatin1String("offline-share"))
                models.volumes.remount.insert(models.moviesPath, QUrl("smb://nas/videos"));
            // The folder is looked at twice: once while its volume is online, and again after the
            // volume is gone. The scene is thus a folder that went away, not one that was never
            // there.
            models.setFolder();
            models.settings->refreshFolderStatus();
            models.volumes.online.clear();
            models.settings->refreshFolderStatus();
            QVERIFY(!models.settings->folderOnline());
        }
        MainWindowNavigator navigator(*models.settings, *models.server);
        HomeView view(*models.settings, *models.server, navigator, nullptr, [](const QString&) {});
        // framed() puts the view into a window that the unique_ptr owns. The view itself lives on
        // the stack, so it has to be taken out of the window again before the test ends.
        std::unique_ptr<QWidget> window(GermanLook::framed(&view));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The figures come from the running server and reach the view some time after the window
        // is shown. A picture taken without this wait could miss the row that the scene is about.
        if (scene == QLatin1String("converting") || scene == QLatin1String("originals"))
            QVERIFY(
                waitUntil([&] { return view.content().conversion || view.content().originals; }));
        // Makes sure that the silent server has not been given up in the meantime; the picture
        // would otherwise show a failure under the name "home-starting".
        if (scene == QLatin1String("starting"))
            QCOMPARE(models.status(), Kind::starting);
        m_look.at(window.get(), QStringLiteral("home-") + scene);

        // Of the destructive buttons only those whose text ends in the single character "…" are
        // clicked, which are those that ask first. click() has to return while the question is
        // still open, because confirmation() looks for it afterwards.
        if (scene == QLatin1String("originals")) {
            for (QPushButton* button : destructiveButtons(&view))
                if (button->text().endsWith(QStringLiteral("…")))
                    button->click();
            QVERIFY(m_look.confirmation(&view, QStringLiteral("home-delete-originals")));
        }
        if (scene == QLatin1String("converting")) {
            // Both cards' Remove: the folder's and the web library's.
            const QList<QPushButton*> removes = destructiveButtons(&view);
            // The count is checked because a card without its button would make the loop shorter,
            // and its confirmation would go unseen without a failure.
            QCOMPARE(removes.size(), 2);
            // The buttons are collected once and clicked in turn. Looking at the first
            // confirmation must therefore not carry out the removal, or the second pointer might
            // belong to a card that is gone.
            for (int i = 0; i < removes.size(); ++i) {
                removes[i]->click();
                QVERIFY(m_look.confirmation(&view, QStringLiteral("home-remove-%1").arg(i)));
            }
        }
        // The window is declared after the view and is destroyed first. It would delete the view
        // as its child, though the view is a local object, so the view is detached here.
        view.setParent(nullptr);
        QVERIFY(reportProblems(m_look.take()));
    }

    // The keyring that does not answer: the start waits, then gives up and offers to try again.
    void homeWaitingForTheKeyring()
    {
        SettingsModels models;
        // A saved viewer password gives the start something to read from the keyring. It is saved
        // here while the keyring still answers.
        QVERIFY(models.store.save(QStringLiteral("tl_viewerPassword"), QStringLiteral("door")));
        ServerPlatform platform;
        platform.resourceDir = models.resources.path();
        platform.hostName = QStringLiteral("den");
        platform.powerSource = &models.power;
        ServerTimings timings;
        // Long enough to take the pictures of the waiting state, and short enough for the test to
        // see the wait end by itself.
        timings.keyringWaitMs = 1500;
        // Replaces the manager that came with the models by one with the short wait. This has to
        // happen before the navigator and the view are built, since both are given a reference to
        // the manager.
        models.server = std::make_unique<ServerManager>(*models.settings, platform, timings);
        KeyringDaemon keyring;
        QVERIFY(keyring.stop());
        MainWindowNavigator navigator(*models.settings, *models.server);
        HomeView view(*models.settings, *models.server, navigator, nullptr, [](const QString&) {});
        std::unique_ptr<QWidget> window(GermanLook::framed(&view));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The server is started only after the window is up, since the 1.5 s begin here. The state
        // is compared at once, so start() itself has to enter the wait.
        models.server->start(true);
        QCOMPARE(models.server->keyringWait(), ServerManager::KeyringWait::waiting);
        m_look.at(window.get(), QStringLiteral("home-keyring-waiting"));
        // The limit of 10 s is well above the 1.5 s of the wait, so a slow machine does not fail
        // the test.
        QVERIFY(waitUntil(
            [&] { return models.server->keyringWait() == ServerManager::KeyringWait::failed; },
            10000));
        m_look.at(window.get(), QStringLiteral("home-keyring-failed"));
        // Lets the keyring answer again, so that the models and the tests that follow do not meet
        // a stopped one.
        keyring.resume();
        view.setParent(nullptr);
        QVERIFY(reportProblems(m_look.take()));
    }

    // Takes one wizard through its pages in a single run. Each step starts from the page that the
    // step before it left, so steps cannot be reordered or removed on their own.
    void setupWizard()
    {
        HomeTestModels models;
        models.installServer();
        MainWindowNavigator navigator(*models.settings, *models.server);
        // The wizard asks for this list through a lambda that captures it by reference. Clearing
        // the list later changes what the next reloadVolumes() finds, and the list is declared
        // before the view so that it outlives it.
        QList<Volume> volumes{
            {"/media/user/Filme", "Filme", Volume::Kind::drive, "/media/user/Filme"},
            {"/mnt/nas", "nas", Volume::Kind::share, "smb://nas.local/filme"}};
        SetupWizardView view(
            *models.settings, *models.server, navigator, [&] { return volumes; },
            [](const QString&) {});
        // The router is one object shared by the whole process and still holds the page of an
        // earlier test, so the page is set before the window is shown.
        AppRouter::shared().setPage(AppRouter::Page::setup());
        std::unique_ptr<QWidget> window(GermanLook::framed(&view, 560));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // Hands the wizard the result of an inspection directly. The confirmation pages can then
        // be shown for a path and for counts that need not exist on the machine.
        const auto answer = [&](const QString& path, bool canSave,
                                std::optional<Suggestion> suggestion = {}) {
            Inspection inspection;
            inspection.path = path;
            inspection.canSave = canSave;
            inspection.suggestion = std::move(suggestion);
            view.wizard().applyInspection(inspection);
        };
        m_look.at(window.get(), QStringLiteral("setup-picker"));
        // The open panel's own words; the rest of it is Qt's.
        view.wizard().perform(SetupContent::Action::chooseFolder);
        QFileDialog* panel = nullptr;
        // The panel is waited for, as it need not exist yet when perform() returns. The condition
        // stores the pointer as it tests it, so panel is set once the wait succeeds.
        QVERIFY(waitUntil([&] { return (panel = window->findChild<QFileDialog*>()) != nullptr; }));
        m_look.texts(panel, QStringLiteral("setup-open-panel"));
        // Closes the panel without a choice, so that the wizard stays on the picker for the next
        // picture.
        panel->reject();
        volumes.clear();
        view.wizard().reloadVolumes();
        m_look.at(window.get(), QStringLiteral("setup-empty"));
        // No result is handed over after this call, which leaves the wizard on the page shown
        // while it looks into the folder.
        view.wizard().inspect("/media/user/Filme");
        m_look.at(window.get(), QStringLiteral("setup-looking"));
        // 1 and 95 take the singular and the plural form of the German text, and the number
        // becomes part of the picture's name: "setup-confirm-1" and "setup-confirm-95".
        for (const qint64 inFolder : {1, 95}) {
            answer("/media/user/Filme", true,
                   Suggestion{"/media/user/Filme", "/media/user/Filme/Spielfilme", inFolder, 100});
            m_look.at(window.get(), QStringLiteral("setup-confirm-%1").arg(inFolder));
            // Going back and inspecting again gives the next answer() an inspection to reply to.
            // After the second round that answer is the folder that cannot be written to.
            view.wizard().perform(SetupContent::Action::back);
            view.wizard().inspect("/media/user/Filme");
        }
        answer("/media/user/Filme", false);
        m_look.at(window.get(), QStringLiteral("setup-cantwrite"));
        view.wizard().perform(SetupContent::Action::back);

        installSilentServer(models.resources.path());
        // From here on a real folder is used, because choosing it leads to a start of the server.
        // The silent script installed just before holds that start at "starting".
        view.wizard().choose(models.moviesPath);
        QVERIFY(waitUntil([&] { return models.status() == Kind::starting; }));
        m_look.at(window.get(), QStringLiteral("setup-onair-starting"));
        // The silent process has to be stopped before the script is exchanged, so that the next
        // start runs the one that answers.
        models.server->stopAndWait();
        QFile::remove(QDir(models.resources.path()).filePath("server/server.js"));
        models.installServer();
        QVERIFY(models.startAndWait());
        m_look.at(window.get(), QStringLiteral("setup-onair-running"));
        models.server->stopAndWait();
        m_look.at(window.get(), QStringLiteral("setup-onair-stopped"));
        // The server is already stopped here, so removing the script affects only the next start,
        // which fails at once.
        QFile::remove(QDir(models.resources.path()).filePath("server/server.js"));
        models.server->start(false);
        QCOMPARE(models.status(), Kind::failed);
        m_look.at(window.get(), QStringLiteral("setup-onair-failed"));
        view.setParent(nullptr);
        QVERIFY(reportProblems(m_look.take()));
    }

    // Sends the form through three tests of the connection: one that fails, one that passes and
    // one without a server. All three end in the phase "results", so the phase alone does not tell
    // them apart.
    void webServerForm()
    {
        HomeTestModels models;
        models.installServer();
        MainWindowNavigator navigator(*models.settings, *models.server);
        auto view = std::make_unique<ConnectWebView>(*models.settings, *models.server, navigator,
                                                     fastTimings());
        AppRouter::shared().setPage(AppRouter::Page::connectWeb());
        std::unique_ptr<QWidget> window(GermanLook::framed(view.get(), 560));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        m_look.at(window.get(), QStringLiteral("web-form-empty"));

        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.org");
        ftp.user = QStringLiteral("ich");
        ftp.password = QStringLiteral("geheim");
        ftp.indexPath = QStringLiteral("/media/media-index.json");
        ftp.publicURL = QStringLiteral("https://example.org/media/");
        view->form().setFtp(ftp);
        // The fixture answers the test with nothing usable: the report says so in its own words.
        view->form().connect();
        // Taken right after connect(), without a wait: the call returns while the test of the
        // connection is still running.
        m_look.at(window.get(), QStringLiteral("web-testing"));
        QVERIFY(waitUntil([&] { return view->form().phase() == ConnectWebContent::Phase::results; },
                          20000));
        m_look.at(window.get(), QStringLiteral("web-results-test-failed"));
        // Leads from the results back to the form. The next connect() begins there, with the
        // settings that were entered before.
        view->form().perform(ConnectWebContent::Action::editSettings);
        m_look.at(window.get(), QStringLiteral("web-form-saved"));

        // Passed, with the server's rows in the words it chose for the request's language.
        models.answer(
            {{"webTest",
              QJsonObject{
                  {"ok", true},
                  {"checks", QJsonArray{QJsonObject{{"id", "login"},
                                                    {"label", "FTP-Anmeldung"},
                                                    {"status", "ok"},
                                                    {"detail", "Angemeldet als ich"}},
                                        QJsonObject{{"id", "folder"},
                                                    {"label", "Ordner"},
                                                    {"status", "warn"},
                                                    {"detail", "Nur 2 Videos gefunden"}}}}}}});
        view->form().connect();
        QVERIFY(waitUntil([&] { return view->form().phase() == ConnectWebContent::Phase::results; },
                          20000));
        // The first round reached the same phase with a failed report. This line proves that the
        // prepared answer was used, and that a row with "warn" goes together with a report that is
        // "ok".
        QVERIFY(view->form().report().ok);
        m_look.at(window.get(), QStringLiteral("web-results-passed"));
        view->form().perform(ConnectWebContent::Action::editSettings);

        // No server at all: it did not start.
        QFile::remove(QDir(models.resources.path()).filePath("server/server.js"));
        view->form().connect();
        QVERIFY(waitUntil([&] { return view->form().phase() == ConnectWebContent::Phase::results; },
                          20000));
        m_look.at(window.get(), QStringLiteral("web-results-no-server"));
        // Two unique_ptrs would otherwise delete the view: the window as its parent and the one
        // that holds it. Detached, it is left to the second alone.
        view->setParent(nullptr);
        QVERIFY(reportProblems(m_look.take()));
    }

    // The main window around the pages: its header, the page of a source while the server
    // starts, and the banners of an offline folder and of a port taken.
    void mainWindow()
    {
        HomeTestModels models;
        models.installServer();
        models.volumes.remount.insert(models.moviesPath, QUrl("smb://nas/videos"));
        models.setFolder();
        models.settings->refreshFolderStatus();
        models.volumes.online.clear();
        models.settings->refreshFolderStatus();
        QTcpServer taken;
        // Occupies the configured port for the rest of the test, so the server has to move to
        // another one. The socket must be listening before startAndWait(), or there would be no
        // notice about the port.
        QVERIFY(taken.listen(QHostAddress::Any, quint16(models.settings->port())));
        AppWindowView window(*models.settings, *models.server, nullptr, testWebViews(), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QList<std::pair<const char*, AppRouter::Page>> pages{
            {"home", AppRouter::Page::home()},
            {"settings", AppRouter::Page::settings()},
            {"setup", AppRouter::Page::setup()},
            {"connect", AppRouter::Page::connectWeb()},
            {"starting", AppRouter::Page::sourcePage("local")}};
        // One window is kept for all the pages and only the router changes, as in the running
        // program. What is left over from one page would therefore show in the picture of the
        // next.
        for (const auto& [name, page] : pages) {
            AppRouter::shared().setPage(page);
            m_look.at(&window, QStringLiteral("window-") + name);
        }
        // On the air, on another port, when the share goes away.
        models.volumes.online.insert(models.moviesPath);
        // The folder comes back online before the start and is taken away again once the server
        // runs. Both banners, for the port and for the folder, are then due at the same time.
        models.settings->refreshFolderStatus();
        QVERIFY(models.startAndWait());
        QVERIFY(models.server->portNotice().has_value());
        models.volumes.online.clear();
        models.settings->refreshFolderStatus();
        AppRouter::shared().setPage(AppRouter::Page::sourcePage("local"));
        m_look.at(&window, QStringLiteral("window-banners"));
        // Puts the shared router back to the home page, so that the next test does not begin on
        // the page of a source.
        AppRouter::shared().setPage(AppRouter::Page::home());
        QVERIFY(reportProblems(m_look.take()));
    }

    // The tray menu in each state of the server and the folder.
    void trayMenu()
    {
        // One menu is kept while the models change beneath it, and it is read again after each
        // change. This also shows that the menu follows the server and the settings without being
        // rebuilt.
        HomeTestModels models;
        models.installServer();
        MenuView menu(*models.settings, *models.server, nullptr, [] {});
        QVERIFY(m_look.menu(menu.menu(), QStringLiteral("menu-not-set-up")));
        models.setFolder();
        QVERIFY(m_look.menu(menu.menu(), QStringLiteral("menu-stopped")));
        QVERIFY(models.startAndWait());
        models.settings->setKeepAwake(KeepAwakeMode::always);
        QVERIFY(m_look.menu(menu.menu(), QStringLiteral("menu-running")));
        models.server->stopAndWait();
        QFile::remove(QDir(models.resources.path()).filePath("server/server.js"));
        models.server->start(true);
        QCOMPARE(models.status(), Kind::failed);
        QVERIFY(m_look.menu(menu.menu(), QStringLiteral("menu-failed")));
        // The folder was set without a remount address, so it is looked at once more while it is
        // online, and only then is the volume taken away. Nothing starts the server in between:
        // its last start had failed.
        models.volumes.remount.insert(models.moviesPath, QUrl("smb://nas/videos"));
        models.settings->refreshFolderStatus();
        models.volumes.online.clear();
        models.settings->refreshFolderStatus();
        QVERIFY(m_look.menu(menu.menu(), QStringLiteral("menu-folder-offline")));
        QVERIFY(reportProblems(m_look.take()));
    }

    void settings()
    {
        SettingsModels models(true);
        RecordingWorkspace workspace;
        MainWindowNavigator navigator(*models.settings, *models.server);
        // Created with new and left to the window, which deletes it as its child. Unlike the views
        // on the stack, it must not be detached at the end.
        auto* view = new SettingsView(*models.settings, *models.server, navigator, &workspace);
        AppRouter::shared().setPage(AppRouter::Page::settings());
        std::unique_ptr<QWidget> window(GermanLook::framed(view));
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        // The page is longer than the window, so each state is looked at twice, at the top and at
        // the bottom. The scroll area is searched anew on each call, because the window is
        // replaced later in the test.
        const auto lookAll = [&](const QString& name) {
            auto* scroll = window->findChild<QScrollArea*>();
            m_look.at(window.get(), name);
            // Lets pending layout work finish first; the scroll bar's maximum could otherwise
            // still belong to the content as it was before the change.
            QApplication::processEvents();
            scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
            m_look.at(window.get(), name + QStringLiteral("-bottom"));
            scroll->verticalScrollBar()->setValue(0);
        };
        for (KeepAwakeMode mode : allKeepAwakeModes()) {
            models.settings->setKeepAwake(mode);
            lookAll(QStringLiteral("settings-") + rawText(mode));
        }
        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.org");
        ftp.user = QStringLiteral("ich");
        ftp.password = QStringLiteral("pw");
        ftp.indexPath = QStringLiteral("/public_html/media/media-index.json");
        ftp.publicURL = QStringLiteral("https://videos.example.com/k/abc123/media/");
        models.settings->setFtp(ftp);
        lookAll(QStringLiteral("settings-web"));

        // The folder gone, the originals moved to the trash, and no source at all.
        QVERIFY(QDir(*models.settings->mediaRoot()).removeRecursively());
        // The folder has really been deleted from the disk this time, but the settings notice it
        // only when they look again.
        models.settings->refreshFolderStatus();
        QVERIFY(!models.settings->folderOnline());
        // The box for the originals is found by its place, as the last one in the view. A box
        // added after it would be taken instead, and findData() would return -1 there.
        auto* originals = view->findChildren<QComboBox*>().last();
        originals->setCurrentIndex(originals->findData(QStringLiteral("trash")));
        // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the
        // user. The signal is sent by hand so that the view handles the choice as if it had been
        // made with the mouse.
        emit originals->activated(originals->currentIndex());
        lookAll(QStringLiteral("settings-offline-trash"));

        // The confirmations of both sources' Remove.
        const QList<QPushButton*> removes = destructiveButtons(view);
        // Both buttons have to be there although the folder is offline: a source that is gone must
        // still be removable.
        QCOMPARE(removes.size(), 2);
        for (int i = 0; i < removes.size(); ++i) {
            removes[i]->click();
            QVERIFY(m_look.confirmation(view, QStringLiteral("settings-remove-%1").arg(i)));
        }
        models.settings->setFtp({});
        models.settings->setMediaRoot(std::nullopt);
        lookAll(QStringLiteral("settings-no-source"));

        // A keyring that gives nothing: the secret fields say so.
        window.reset();
        SettingsModels unread;
        KeyringDaemon keyring;
        // The keyring is stopped before the new view is built, so the view meets it silent from
        // the start. A view that had already read its secrets would not show this state.
        QVERIFY(keyring.stop());
        MainWindowNavigator unreadNavigator(*unread.settings, *unread.server);
        window.reset(GermanLook::framed(
            new SettingsView(*unread.settings, *unread.server, unreadNavigator, &workspace)));
        lookAll(QStringLiteral("settings-keyring-unread"));
        keyring.resume();
        QVERIFY(reportProblems(m_look.take()));
    }
};

// Widgets need a QApplication, which this macro creates. The .moc file is included because the
// class with Q_OBJECT is declared in a source file and not in a header.
QTEST_MAIN(TestGermanScreens)
#include "tst_GermanScreens.moc"
