/*
 * Checks what the setup page shows, how it answers clicks and keys, and whether texts fit in it
 * and in the main window around it. Most tests build a Page, whose view gets a faked volume list
 * and a faked inspection: a click or an inspect() call only records the path, and the test hands
 * the result in through answer(). The AppRouter is shared by the whole process and keeps its page
 * from one test to the next, so tests set the page they need. The two layout tests gather problems
 * over both themes and report them together at the end.
 */
#include "screens/ScreenShots.h"
#include "screens/SetupWizardView.h"
#include "screens/TextFit.h"
#include "screens/widgets/StatusColors.h"
#include "shell/AppWindowView.h"
#include "shell/MainWindowNavigator.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"
#include "windows/WebViewTestMain.h"

#include <QAccessible>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTcpServer>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using SetupView::Inspection;
using SetupView::Suggestion;
using SetupView::Volume;
using Screen = SetupContent::Screen;
using Kind = ServerManager::Status::Kind;

namespace {

// One volume of each of two kinds: id, name, kind and the line shown with the name. The share's
// line differs from its id, so a test can tell that the line itself is shown.
const QList<Volume> twoVolumes{
    {"/media/user/Films", "Films", Volume::Kind::drive, "/media/user/Films"},
    {"/mnt/nas", "nas", Volume::Kind::share, "Network share · smb://nas.local/films"}};

// Matches the accessible name or the text, since a volume row is known by the first and an
// ordinary button by either. Returns null when no visible button matches, which tests use to check
// that one is gone.
QAbstractButton* button(QWidget* view, const QString& name)
{
    for (QAbstractButton* button : view->findChildren<QAbstractButton*>()) {
        if (button->isVisible() && (button->accessibleName() == name || button->text() == name))
            return button;
    }
    return nullptr;
}

// Returns the label texts as set, not as drawn: bold words keep their <b> tags, and the expected
// strings must hold them too. Button texts are not included.
QStringList visibleTexts(QWidget* view)
{
    QStringList texts;
    for (QLabel* label : view->findChildren<QLabel*>()) {
        if (label->isVisible() && !label->text().isEmpty())
            texts << label->text();
    }
    return texts;
}

// Finds the label itself where a test needs its colour and not just its text. The search text is
// matched against the raw markup, tags included.
QLabel* labelContaining(QWidget* view, const QString& text)
{
    for (QLabel* label : view->findChildren<QLabel*>())
        if (label->isVisible() && label->text().contains(text))
            return label;
    return nullptr;
}

// The setup page in a window, with the volumes and inspection answers the test gives.
struct Page
{
    // The order of the members matters: navigator and view are built on the harness, so it comes
    // first and is destroyed last, after the view.
    Harness harness;
    // Read afresh at each listing, so a change made by a test shows only once the page reads the
    // list again.
    QList<Volume> volumes = twoVolumes;
    // Counts the reads of the volume list. Making and showing the view is one read, so a test
    // starts at 1.
    int listings = 0;
    // Paths the page asked to have inspected. Nothing is walked on disk, so the page stays on the
    // looking screen until answer() is called.
    QStringList inspected;
    MainWindowNavigator navigator{*harness.settings, *harness.manager};
    std::unique_ptr<SetupWizardView> view;

    Page()
    {
        make();
        AppRouter::shared().setPage(AppRouter::Page::setup());
    }
    void make()
    {
        view = std::make_unique<SetupWizardView>(
            *harness.settings, *harness.manager, navigator,
            [this] {
                ++listings;
                return volumes;
            },
            [this](const QString& path) { inspected << path; });
        view->resize(560, 520);
        view->show();
        // Shortcuts and default buttons depend on the active window, so the key tests would be
        // unreliable without this wait.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }
    // Stands in for the background inspection and takes effect before it returns. The path must be
    // the one being inspected, as the wizard drops results for another path.
    void answer(const QString& path, bool canSave, std::optional<Suggestion> suggestion = {})
    {
        Inspection inspection;
        inspection.path = path;
        inspection.canSave = canSave;
        inspection.suggestion = std::move(suggestion);
        view->wizard().applyInspection(inspection);
    }
    Screen screen() { return view->wizard().content().screen; }
    void key(Qt::Key key)
    {
        // The key goes to the view as a whole, not to a chosen button, so focus and the default
        // button decide what it does. Pending events are then handled before the test looks at the
        // result.
        QTest::keyClick(view.get(), key);
        QApplication::processEvents();
    }
};

} // namespace

class TestSetupView : public QObject
{
    Q_OBJECT

private slots:
    void pickerRowsAreButtonsNamedByTheirVolume()
    {
        Page page;
        QAbstractButton* films = button(page.view.get(), "Films");
        QVERIFY(films);
        // What a screen reader reads: a button, by the volume's name.
        QAccessibleInterface* readOut = QAccessible::queryAccessibleInterface(films);
        QCOMPARE(readOut->role(), QAccessible::Button);
        QCOMPARE(readOut->text(QAccessible::Name), QStringLiteral("Films"));
        // Buttons with a text of their own must be read out by exactly that text. Those without
        // one are passed over here; the Films row was checked by name above.
        for (QAbstractButton* other : page.view->findChildren<QAbstractButton*>()) {
            if (!other->text().isEmpty())
                QCOMPARE(QAccessible::queryAccessibleInterface(other)->text(QAccessible::Name),
                         other->text());
        }
        QVERIFY(button(page.view.get(), "nas"));
        QVERIFY(visibleTexts(page.view.get()).contains("Network share · smb://nas.local/films"));
        for (const char* label : {"Choose a Folder…", "Rescan", "Cancel"})
            QVERIFY2(button(page.view.get(), label), label);

        // Shown again (its window closed and reopened): the list is read anew.
        page.view->hide();
        page.view->show();
        // The first read came with the making of the page, the second with showing it again.
        QCOMPARE(page.listings, 2);

        // Changing the list alone does nothing to the page; the Rescan click makes the third read
        // and removes the rows.
        page.volumes = {};
        button(page.view.get(), "Rescan")->click();
        QCOMPARE(page.listings, 3);
        QVERIFY(!button(page.view.get(), "Films"));
        QVERIFY(visibleTexts(page.view.get()).join('\n').contains("No drives or network shares"));

        page.volumes = twoVolumes;
        button(page.view.get(), "Rescan")->click();
        button(page.view.get(), "Films")->click();
        // One click asks for exactly one inspection, of the volume's id. The test gives no answer,
        // so the looking screen stays.
        QCOMPARE(page.inspected, QStringList{"/media/user/Films"});
        QCOMPARE(page.screen(), Screen::looking);
        QVERIFY(visibleTexts(page.view.get()).contains("Looking for videos in Films…"));
    }

    void escapeOnThePickerGoesHome()
    {
        Page page;
        // The page was set to setup by the Page constructor, so home can only come from the key.
        page.key(Qt::Key_Escape);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::home());
    }

    void confirmShowsTheFolderInBoldAndReturnChoosesIt()
    {
        Page page;
        // Uses a real folder because the choice is stored in the settings. Only Movies is marked
        // online, as it is the one that gets chosen.
        const QString picked = page.harness.media.path();
        QDir(picked).mkpath("Movies");
        page.harness.volumes.online.insert(picked + "/Movies");
        page.view->wizard().inspect(picked);
        // The counts are simply handed in: 95 and 100 appear in the sentence without any video on
        // disk.
        page.answer(picked, true, Suggestion{picked, picked + "/Movies", 95, 100});
        const QString name = QFileInfo(picked).fileName();
        const QStringList texts = visibleTexts(page.view.get());
        QVERIFY(texts.contains(QStringLiteral("95 of the 100 videos on %1 are in <b>Movies</b>. "
                                              "Using that folder keeps the rest of the drive out "
                                              "of your channels.")
                                   .arg(name)));
        // The emphasis must arrive as a <b> tag, with no asterisks of another markup left over.
        QVERIFY(!texts.join('\n').contains("**"));
        // The line is secondary text, as the other lines under a title.
        QLabel* line = labelContaining(page.view.get(), "<b>Movies</b>");
        QVERIFY(line);
        QCOMPARE(line->palette().color(QPalette::WindowText),
                 StatusColors::secondary(page.view->palette()));
        QVERIFY(button(page.view.get(), "Use All of " + name));
        // Being the default button is what lets the Return key below pick the subfolder and not
        // the whole drive.
        QVERIFY(qobject_cast<QPushButton*>(button(page.view.get(), "Use “Movies”"))->isDefault());

        page.key(Qt::Key_Return);
        QCOMPARE(page.harness.settings->mediaRoot(), picked + "/Movies");
        QCOMPARE(page.screen(), Screen::onAir);
        QVERIFY(visibleTexts(page.view.get()).contains("Using <b>" + picked + "/Movies</b>."));
        line = labelContaining(page.view.get(), "Using <b>");
        QVERIFY(line);
        // On this screen the same kind of line is in the normal text colour, not the secondary one
        // used on the confirm screen.
        QCOMPARE(line->palette().color(QPalette::WindowText),
                 page.view->palette().color(QPalette::WindowText));
    }

    void returnOnCantWriteGoesBackAndRescans()
    {
        Page page;
        page.view->wizard().inspect("/mnt/nas");
        page.answer("/mnt/nas", false);
        QCOMPARE(page.screen(), Screen::cantWrite);
        QVERIFY(visibleTexts(page.view.get()).contains("/mnt/nas"));
        page.key(Qt::Key_Return);
        QCOMPARE(page.screen(), Screen::picker);
        // One read when the page was made and one from going back. Return triggers the rescan
        // here, with no button clicked.
        QCOMPARE(page.listings, 2);
    }

    void openPanelPicksFoldersOnlyAndCancelChangesNothing()
    {
        Page page;
        button(page.view.get(), "Choose a Folder…")->click();
        QFileDialog* panel = page.view->folderPanel();
        QVERIFY(panel);
        QVERIFY(panel->isVisible());
        QCOMPARE(panel->fileMode(), QFileDialog::Directory);
        QVERIFY(panel->testOption(QFileDialog::ShowDirsOnly));
        QCOMPARE(panel->labelText(QFileDialog::Accept), QStringLiteral("Use This Folder"));
        QCOMPARE(panel->windowTitle(), QStringLiteral("Choose a Video Folder"));
        QCOMPARE(panel->directory().absolutePath(), SetupWizardView::panelStartFolder());
        // Kept to show that cancelling leaves the volume list as it was.
        const SetupState before = page.view->wizard().state();
        panel->reject();
        // The panel may be deleted only when control returns to the event loop, so its absence is
        // polled for, not checked once.
        QTRY_VERIFY(!page.view->folderPanel());
        QCOMPARE(page.screen(), Screen::picker);
        QVERIFY(page.inspected.isEmpty());
        QCOMPARE(page.view->wizard().state().volumes, before.volumes);

        button(page.view.get(), "Choose a Folder…")->click();
        panel = page.view->folderPanel();
        // The panel is taken to the parent folder first, and then the media folder is selected
        // inside it, as a user would do.
        panel->setDirectory(QFileInfo(page.harness.media.path()).path());
        panel->selectFile(page.harness.media.path());
        QAbstractButton* use = button(panel, "Use This Folder");
        QVERIFY(use);
        use->click();
        // A folder from the panel takes the same way as a clicked volume: it is inspected before
        // anything is chosen.
        QCOMPARE(page.inspected, QStringList{page.harness.media.path()});
        QCOMPARE(page.screen(), Screen::looking);

        // The panel belongs to the window: a page that goes away closes it.
        QWidget window;
        // This view gets no fakes for the list and the inspection. It is a child of a plain
        // window, so the panel can be seen to belong to the window and not to the page.
        auto* inner = new SetupWizardView(*page.harness.settings, *page.harness.manager,
                                          page.navigator, &window);
        window.show();
        inner->wizard().perform(SetupContent::Action::chooseFolder);
        // A QPointer turns null when the panel is deleted, so it can still be asked after the page
        // is gone. A plain pointer would dangle.
        QPointer<QFileDialog> orphan = inner->folderPanel();
        QVERIFY(orphan && orphan->parent() == &window);
        delete inner;
        QTRY_VERIFY(!orphan);
    }

    // The main window makes the page anew each time it is shown: the choice made before does
    // not show again.
    void comingBackStartsAtThePickerWithAFreshList()
    {
        Harness harness;
        AppWindowView window(*harness.settings, *harness.manager, nullptr, testWebViews(), nullptr);
        window.show();
        AppRouter::shared().setPage(AppRouter::Page::setup());
        auto* first = window.body()->findChild<SetupWizardView*>();
        QVERIFY(first);
        // Choosing directly skips the inspection and puts the page on the screen that must not
        // come back later.
        first->wizard().choose(harness.media.path());
        QCOMPARE(first->wizard().content().screen, Screen::onAir);
        // Leaving for home and returning makes the window build a second page, which has to start
        // from an empty state.
        AppRouter::shared().setPage(AppRouter::Page::home());
        AppRouter::shared().setPage(AppRouter::Page::setup());
        auto* again = window.body()->findChild<SetupWizardView*>();
        QVERIFY(again && again != first);
        QCOMPARE(again->wizard().content().screen, Screen::picker);
    }

    void screenshotsOfEveryScreen()
    {
        // Each screen and state at every width: no text cut off or drawn over another.
        QStringList problems;
        // Takes the picture and adds any layout problems to the list without stopping, so one bad
        // screen doesn't hide the others.
        const auto look = [&](QWidget* view, const char* name, bool dark) {
            QVERIFY(saveScreenshot(view, QString::fromLatin1(name), dark));
            problems << layoutProblems(view, QString::fromLatin1(name), dark, 600);
        };
        for (const bool dark : {false, true}) {
            useTheme(dark);
            // Made after the theme is set and anew for each theme, so the second round starts from
            // a fresh picker and a fresh server.
            Page page;
            look(page.view.get(), "setup-picker", dark);
            page.volumes = {};
            page.view->wizard().reloadVolumes();
            look(page.view.get(), "setup-empty", dark);
            // The list is empty at this point, which doesn't matter: an inspection goes by path
            // and needs no row.
            page.view->wizard().inspect("/media/user/Films");
            look(page.view.get(), "setup-looking", dark);
            page.answer("/media/user/Films", true,
                        Suggestion{"/media/user/Films", "/media/user/Films/Movies", 95, 100});
            look(page.view.get(), "setup-confirm", dark);
            page.view->wizard().perform(SetupContent::Action::back);
            page.view->wizard().inspect("/mnt/nas");
            page.answer("/mnt/nas", false);
            look(page.view.get(), "setup-cantwrite", dark);
            page.view->wizard().perform(SetupContent::Action::back);

            // The server is already starting when the folder is chosen, and the picture is taken
            // before the wait for running, while the line still tells of the start.
            page.harness.manager->start(false);
            page.view->wizard().choose(page.harness.media.path());
            look(page.view.get(), "setup-onair-starting", dark);
            QVERIFY(page.harness.waitForStatus(Kind::running));
            // Once the server runs, the wizard moves the router on to the folder steps, so the
            // setup page is set again for the next pictures.
            AppRouter::shared().setPage(AppRouter::Page::setup());
            look(page.view.get(), "setup-onair-running", dark);
            // Without its script the server can't start again. It is stopped first, so that the
            // next start is a new one and fails at once, with no wait needed.
            QFile::remove(page.harness.resources.filePath("server/server.js"));
            page.harness.manager->stopAndWait();
            QVERIFY(page.harness.waitForStatus(Kind::stopped));
            page.harness.manager->start(false);
            QVERIFY(page.harness.manager->status().isFailed());
            look(page.view.get(), "setup-onair-failed", dark);
        }
        // The theme would otherwise stay dark for the tests that follow.
        useTheme(false);
        QVERIFY(reportProblems(problems));
    }

    // The main window's own parts around the pages: the page frame, the "Starting the server…"
    // placeholder, and the port and offline banners over the studio page.
    void mainWindowTextsFitAtEveryWidth()
    {
        QStringList problems;
        for (const bool dark : {false, true}) {
            useTheme(dark);
            Harness harness;
            // The folder is on a share that has gone, and the port is taken.
            harness.volumes.remount.insert(harness.media.path(), QUrl("smb://nas/videos"));
            // The status is refreshed once before and once after the online set is emptied, so the
            // settings see the folder go from online to offline.
            harness.settings->refreshFolderStatus();
            harness.volumes.online.clear();
            harness.settings->refreshFolderStatus();
            QTcpServer taken;
            // Holds the port the settings name, so the server has to deal with a taken one. The
            // socket must stay open until the server runs, or there would be no port notice.
            QVERIFY(taken.listen(QHostAddress::Any, quint16(harness.settings->port())));
            AppWindowView window(*harness.settings, *harness.manager, nullptr, testWebViews(),
                                 nullptr);
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            // These are looked at before the server is started. That is why the source page, the
            // last entry, shows its placeholder here and not the studio.
            const QList<std::pair<const char*, AppRouter::Page>> pages{
                {"home", AppRouter::Page::home()},
                {"settings", AppRouter::Page::settings()},
                {"setup", AppRouter::Page::setup()},
                {"connect", AppRouter::Page::connectWeb()},
                {"starting", AppRouter::Page::sourcePage("local")}};
            for (const auto& [name, page] : pages) {
                AppRouter::shared().setPage(page);
                problems << layoutProblems(&window, QStringLiteral("window-") + name, dark);
            }
            harness.manager->start(false);
            QVERIFY(harness.waitForStatus(Kind::running));
            // Makes sure there is a port notice to show; without one, the layout check below would
            // pass with nothing to measure.
            QVERIFY(harness.manager->portNotice().has_value());
            AppRouter::shared().setPage(AppRouter::Page::sourcePage("local"));
            problems << layoutProblems(&window, QStringLiteral("window-banners"), dark);
            // The router outlives this window, so it is taken off the studio page before the next
            // round or test builds another.
            AppRouter::shared().setPage(AppRouter::Page::home());
        }
        useTheme(false);
        QVERIFY(reportProblems(problems));
    }

    // A folder whose name looks like markup is named as it is in the window's banners.
    void bannersShowFolderNamesLiterally()
    {
        Harness harness;
        // Read as markup, this name would lose its <b> and turn bold, so a match on the raw name
        // alone would not prove enough. The text format is checked as well.
        const QString name = QStringLiteral("<b>Films & TV");
        QVERIFY(QDir(harness.media.path()).mkpath(name));
        const QString folder = harness.media.filePath(name);
        harness.volumes.online.insert(folder);
        harness.settings->setMediaRoot(folder);
        harness.volumes.remount.insert(folder, QUrl("smb://nas/videos"));
        // The first refresh happens while the folder is online and its share address is known, the
        // second after it has gone.
        harness.settings->refreshFolderStatus();
        harness.volumes.online.clear();
        harness.settings->refreshFolderStatus();
        AppWindowView window(*harness.settings, *harness.manager, nullptr, testWebViews(), nullptr);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The banners are over the studio page, which waits for a running server.
        harness.manager->start(false);
        QVERIFY(harness.waitForStatus(Kind::running));
        AppRouter::shared().setPage(AppRouter::Page::sourcePage("local"));
        // Looks for both the message and the folder name, so another offline label can't be taken
        // for the banner. Gives null until the banner exists, which lets the check below poll it.
        const auto offlineBanner = [&]() -> QLabel* {
            for (QLabel* label : window.findChildren<QLabel*>())
                if (label->text().contains(QStringLiteral("is offline")) &&
                    label->text().contains(name))
                    return label;
            return nullptr;
        };
        QTRY_VERIFY2(offlineBanner(), "the offline banner names the folder");
        QLabel* banner = offlineBanner();
        // With Qt's default of AutoText, a name like this one could be taken for rich text.
        // PlainText rules that out.
        QCOMPARE(banner->textFormat(), Qt::PlainText);
        AppRouter::shared().setPage(AppRouter::Page::home());
    }
};

QTEST_MAIN(TestSetupView)
#include "tst_SetupView.moc"
