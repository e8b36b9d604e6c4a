/*
 * Shows a HomeView over test models and judges it from outside: by the texts of its visible labels
 * and buttons, by clicks on them, and by what the settings, the server status and the recorded
 * requests say afterwards. init makes fresh models and clears the recordings; a test then sets the
 * sources and the server's answers, brings the server to the state it needs, and calls show, which
 * builds the navigator and the page over those models. The helpers find widgets by their English
 * text, so they depend on the catalogue that initTestCase installs. Changes that arrive through
 * the event loop are awaited with waitUntil, while a fixed wait stands where nothing may happen.
 */
#include "screens/HomeTestModels.h"
#include "screens/HomeView.h"
#include "screens/ScreenPalettes.h"
#include "screens/TextFit.h"
#include "screens/widgets/AddTile.h"
#include "screens/widgets/ButtonRole.h"
#include "screens/widgets/SourceCard.h"
#include "screens/widgets/StatusColors.h"
#include "screens/widgets/StatusDot.h"
#include "shell/MainWindowNavigator.h"
#include "windows/AppRouter.h"
#include "windows/ShellTestSupport.h"

#include <QApplication>
#include <QClipboard>
#include <QJsonArray>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;

using Kind = ServerManager::Status::Kind;

namespace {

// One state of sources and server each. The switch in scenes() brings it about, and the row of the
// same scene in scenes_data() lists what the page must then show.
enum class Scene { noSource, webOnly, runningConverting, runningOriginals, failed, offlineShare };

// `elsewhere`: the computer whose server converts in the folder, if any.
QJsonObject setupAnswer(bool converting, int originals = 0, const QString& elsewhere = {})
{
    // The defaults stand behind "· 3 videos · 2 channels": a total of 3 and an array of two
    // objects, which can be empty because only their number is shown. The bytes stay at 1.5 GB
    // even with no files, so a test that passes 0 originals relies on the file count alone to make
    // the row go.
    QJsonObject answer{{"library", QJsonObject{{"total", 3}}},
                       {"channels", QJsonArray{QJsonObject{}, QJsonObject{}}},
                       {"originals", QJsonObject{{"files", originals}, {"bytes", 1500000000.0}}}};
    // Converting gives the texts "1 of 4 done" (finished 1, total 4) and "25%" (progress 0.25).
    // When idle, the batch object is absent altogether.
    answer["convert"] =
        converting
            ? QJsonObject{{"active", 1},
                          {"batch", QJsonObject{{"progress", 0.25}, {"finished", 1}, {"total", 4}}}}
            : QJsonObject{{"active", 0}};
    if (!elsewhere.isEmpty()) {
        // toObject() returns a copy, so the extended object has to be stored back under "convert";
        // changing the copy alone would leave the answer as it was.
        QJsonObject convert = answer["convert"].toObject();
        convert["elsewhere"] = QJsonObject{{"host", elsewhere}, {"here", false}};
        answer["convert"] = convert;
    }
    return answer;
}

// The visible buttons of the page in order, "(off)" after a disabled one.
QStringList buttons(QWidget* root)
{
    // The order is that of findChildren through the object tree, not that of the positions on the
    // screen. A visible button without text would appear as an empty entry.
    QStringList shown;
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        // isVisibleTo asks whether the button would show if `root` did, so buttons in hidden cards
        // and rows drop out.
        if (!button->isVisibleTo(root))
            continue;
        shown << button->text() + (button->isEnabled() ? QString() : QStringLiteral(" (off)"));
    }
    return shown;
}

// Matches the whole text, not a part of it, and passes over hidden labels that carry the same
// text. The null for "not found" lets the result serve directly as a condition in waitUntil and
// QVERIFY.
QLabel* visibleLabel(QWidget* root, const QString& text)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->text() == text && label->isVisibleTo(root))
            return label;
    return nullptr;
}

// Statistics are known by their leading dot, as in "· 1 channel". "Converting for Apple TV · 1 of
// 4 done" has its dot inside the text and does not count.
bool anyStatsLine(QWidget* root)
{
    for (QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root) && label->text().startsWith(QStringLiteral("· ")))
            return true;
    return false;
}

// Finds a card whether it is shown or not, so that a test can fetch the card of a removed source
// and check that it is hidden.
SourceCard* card(QWidget* root, const QString& kind)
{
    for (SourceCard* found : root->findChildren<SourceCard*>())
        if (found->content().kind == kind)
            return found;
    return nullptr;
}

// Takes the first visible match. Texts such as "Open", "Remove" and "Show in File Manager" occur
// more than once on a page, so callers pass a card as `root` to say which one they mean.
QPushButton* buttonIn(QWidget* root, const QString& text)
{
    for (QPushButton* button : root->findChildren<QPushButton*>())
        if (button->text() == text && button->isVisibleTo(root))
            return button;
    return nullptr;
}

// Clicks `text` on the confirmation the page shows, after checking its title.
bool answerConfirmation(QWidget* page, const QString& title, const QString& text)
{
    // Assigned inside the wait's condition: each try looks the alert up again, and the wait ends
    // only when one exists and is visible. The alert must be a descendant of `page` to be found.
    QMessageBox* box = nullptr;
    if (!waitUntil([&] { return (box = page->findChild<QMessageBox*>()) && box->isVisible(); }))
        return false;
    // The question in the alert and in its title bar, which a window manager cuts short when the
    // alert is narrower than the title in its bold face with the bar's buttons beside it.
    if (box->text() != title || box->windowTitle() != title)
        return false;
    // Measures with the font Qt uses for title bars, made bold. The box needs 120 pixels more than
    // the title: a title 180 wide asks for an alert of at least 300.
    QFont bold = QApplication::font("QMdiSubWindowTitleBar");
    bold.setBold(true);
    if (box->width() < QFontMetrics(bold).horizontalAdvance(title) + 120) {
        qWarning() << "alert" << box->width() << "wide for" << title;
        return false;
    }
    // A text that no button carries ends in false, so the caller's QVERIFY also catches a renamed
    // button.
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text) {
            // A button that the message box treats as destructive must also carry the app's own
            // destructive role in its property; otherwise the answer is refused before anything is
            // clicked.
            if (box->buttonRole(button) == QMessageBox::DestructiveRole &&
                button->property("buttonRole").toInt() != int(ButtonRole::destructive))
                return false;
            button->click();
            return true;
        }
    return false;
}

} // namespace

// Lets a Scene travel through QTest's data table, in addColumn and QFETCH. The macro specialises a
// Qt template, so it has to stand outside the namespaces and before the first use.
Q_DECLARE_METATYPE(Scene)

class HomeViewTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<HomeTestModels> m_models;
    // Built from the settings and the server of m_models and handed to the page, hence its place
    // between the two: members are destroyed in reverse order, the view first and the models last.
    std::unique_ptr<MainWindowNavigator> m_navigator;
    std::unique_ptr<HomeView> m_view;
    // The page gets a pointer to this object, so init assigns a fresh value into it and leaves the
    // object itself in place.
    RecordingWorkspace m_workspace;
    // The sources passed to the page's open callback, in the order of the clicks.
    QStringList m_opened;

    // Call it once the models are in the state the page should start from. It returns null when
    // the window was not exposed in time, which is why callers check the result before using it;
    // m_view keeps the ownership.
    HomeView* show()
    {
        // Comes before the view, which is constructed with a reference to it.
        m_navigator = std::make_unique<MainWindowNavigator>(*m_models->settings, *m_models->server);
        m_view = std::make_unique<HomeView>(*m_models->settings, *m_models->server, *m_navigator,
                                            &m_workspace,
                                            [this](const QString& source) { m_opened << source; });
        m_view->resize(820, 760);
        m_view->show();
        if (!QTest::qWaitForWindowExposed(m_view.get()))
            return nullptr;
        return m_view.get();
    }

private slots:
    void initTestCase()
    {
        QApplication::setStyle(screenStyle());
        // The statistics count videos and channels in English's plural forms.
        QCOMPARE(telvane::test::installCatalogues(), QStringLiteral("en"));
    }
    void init()
    {
        // A dark row of scenes() leaves the application with the dark palette; the next test has
        // to start from the light one.
        QApplication::setPalette(lightPalette());
        m_models = std::make_unique<HomeTestModels>();
        m_workspace = RecordingWorkspace();
        m_opened.clear();
    }
    void cleanup()
    {
        // The page goes before the models, since it was built over their settings and server.
        m_view.reset();
        m_models.reset();
    }

    // Six scenes in two themes make twelve rows, with tags such as "web library only, dark".
    // scenes() turns these tags into file names, so they keep to words, spaces and commas.
    void scenes_data()
    {
        QTest::addColumn<Scene>("scene");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<QStringList>("texts");
        const struct
        {
            const char* name;
            Scene scene;
            // Compared as a whole with what buttons() returns, so order, repeated texts and the
            // "(off)" marks all count.
            QStringList buttons;
            // Each entry must appear as the complete text of a visible label. For the offline
            // share the first entry is also the label whose colour is checked, so it has to stay
            // first.
            QStringList texts;
        } scenes[] = {
            {"no source",
             Scene::noSource,
             {"Choose Local Folder", "Connect Web Server"},
             {"Not on the air: add a source to start", HomeContent::intro()}},
            {"web library only",
             Scene::webOnly,
             {"Start Server", "Open (off)", "Edit…", "Remove", "Choose Local Folder"},
             {"Stopped", "videos.example.org", "https://videos.example.org/k/…/tv/",
              "Connected when the server is running"}},
            {"running, converting",
             Scene::runningConverting,
             {"Stop Server", "Copy", "Open", "Show in File Manager", "Change Folder…", "Remove",
              "Stop", "Open", "Edit…", "Remove"},
             {"On the air", "· 3 videos · 2 channels", "Converting for Apple TV · 1 of 4 done",
              "25%", "· 1 channel", "Connected"}},
            {"running, originals kept",
             Scene::runningOriginals,
             {"Stop Server", "Copy", "Open", "Show in File Manager", "Change Folder…", "Remove",
              "Show in File Manager", "Delete…", "Connect Web Server"},
             {"Originals kept: 2 files · 1.5 GB", "· 3 videos · 2 channels",
              "The computer “living-room” is converting videos in this folder. This server "
              "converts once it has finished."}},
            {"failed",
             Scene::failed,
             {"Show Log", "Restart Server", "Open (off)", "Show in File Manager", "Change Folder…",
              "Remove", "Connect Web Server"},
             {"The bundled server is missing. Reinstall the app."}},
            {"offline share",
             Scene::offlineShare,
             {"Start Server", "Open (off)", "Show in File Manager (off)", "Reconnect",
              "Change Folder…", "Remove", "Connect Web Server"},
             {"Offline: its network share isn't connected"}},
        };
        for (const auto& scene : scenes)
            for (const char* theme : {"light", "dark"})
                QTest::addRow("%s, %s", scene.name, theme)
                    << scene.scene << QString::fromLatin1(theme) << scene.buttons << scene.texts;
    }
    void scenes()
    {
        QFETCH(Scene, scene);
        QFETCH(QString, theme);
        QFETCH(QStringList, expected);
        QFETCH(QStringList, texts);
        QApplication::setPalette(paletteNamed(theme));
        HomeTestModels& models = *m_models;
        // Every scene gets a server to begin with; the failed scene takes it away again.
        models.installServer();
        switch (scene) {
        case Scene::noSource:
            break;
        case Scene::webOnly:
            models.setWebLibrary();
            break;
        case Scene::runningConverting:
            models.setFolder();
            models.setWebLibrary();
            // Two originals are reported as well, yet the expected buttons hold "Stop" and no
            // "Delete…": while a conversion runs, its row is the one shown. The one-entry channels
            // array stands behind "· 1 channel".
            models.answer({{"setup", setupAnswer(true, 2)},
                           {"channels", QJsonObject{{"channels", QJsonArray{1}}}}});
            QVERIFY(models.startAndWait());
            break;
        case Scene::runningOriginals:
            models.setFolder();
            models.answer({{"setup", setupAnswer(false, 2, QStringLiteral("living-room"))}});
            QVERIFY(models.startAndWait());
            break;
        case Scene::failed:
            // Without this script the start fails. The status is compared straight after start,
            // without a wait, so the failure must be reported before start returns.
            QFile::remove(
                QDir(models.resources.path()).filePath(QStringLiteral("server/server.js")));
            models.setFolder();
            models.server->start(true);
            QCOMPARE(models.status(), Kind::failed);
            break;
        case Scene::offlineShare:
            // The share's address is learnt while it is mounted, then it goes away.
            models.volumes.remount.insert(models.moviesPath,
                                          QUrl(QStringLiteral("smb://nas/videos")));
            // The order matters: the first refresh runs while the folder is online and its address
            // can be looked up, the second after `online` was emptied. With one refresh after the
            // loss there would be no known address, which "Reconnect" needs.
            models.setFolder();
            models.settings->refreshFolderStatus();
            models.volumes.online.clear();
            models.settings->refreshFolderStatus();
            QVERIFY(!models.settings->folderOnline());
            break;
        }
        HomeView* page = show();
        QVERIFY(page);
        for (const QString& text : texts)
            QVERIFY2(waitUntil([&] { return visibleLabel(page, text); }), qPrintable(text));
        // Compared once, without waiting. That works because the texts awaited above have already
        // shown that the server's answers reached the page.
        QCOMPARE(buttons(page), expected);

        // The dot carries the status colour; a problem status on a card is orange.
        const QColor dot = page->findChild<StatusDot*>()->color();
        if (scene == Scene::failed)
            QCOMPARE(dot, StatusColors::orange(page->palette()));
        if (scene == Scene::runningConverting) {
            QCOMPARE(dot, StatusColors::green(page->palette()));
            QVERIFY(visibleLabel(page, models.server->lanURL()));
        }
        if (scene == Scene::offlineShare) {
            // The colour is read from the label's own palette, so this checks what the label is
            // painted with and not just its wording.
            QCOMPARE(visibleLabel(page, texts.first())->palette().color(QPalette::WindowText),
                     StatusColors::orange(page->palette()));
        }
        // Gives outstanding layout and paint events time to run before the page is grabbed.
        QTest::qWait(50);
        // "running, converting, dark" becomes "running-converting-dark". The comma with its space
        // is replaced first; replacing spaces first would leave "running,-converting,-dark".
        const QString name = QString::fromLatin1(QTest::currentDataTag())
                                 .replace(QStringLiteral(", "), QStringLiteral("-"))
                                 .replace(QLatin1Char(' '), QLatin1Char('-'));
        QVERIFY(page->grab().save(screenshotPath(QStringLiteral("home-") + name)));

        // At the main window's narrowest the column still fits: nothing scrolls sideways.
        page->resize(620, 600);
        QTest::qWait(50);
        QVERIFY(page->grab().save(screenshotPath(QStringLiteral("home-narrow-") + name)));
        QVERIFY(!page->findChild<QScrollArea*>()->horizontalScrollBar()->isVisible());
        // Cuts the theme off again, "running-converting-dark" to "running-converting", as
        // layoutProblems is told about the dark theme separately. This relies on the theme being
        // the last word of the tag.
        const QString sceneName = name.left(name.lastIndexOf(QLatin1Char('-')));
        QVERIFY(reportProblems(layoutProblems(page, QStringLiteral("home-fit-") + sceneName,
                                              theme == QLatin1String("dark"))));
    }

    void copyRevealAndOpen()
    {
        m_models->installServer();
        m_models->setFolder();
        QVERIFY(m_models->startAndWait());
        HomeView* page = show();
        QVERIFY(page);
        // Puts a known other text on the clipboard, so that an address left there earlier cannot
        // pass for the result of the click.
        QGuiApplication::clipboard()->setText(QStringLiteral("something else"));
        buttonIn(page, QStringLiteral("Copy"))->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), m_models->server->lanURL());
        QVERIFY(m_models->server->lanURL().startsWith(QStringLiteral("http://station.local:")));

        SourceCard* folder = card(page, QStringLiteral("Folder on this computer"));
        buttonIn(folder, QStringLiteral("Show in File Manager"))->click();
        QCOMPARE(m_workspace.revealed, QStringList{m_models->moviesPath});
        buttonIn(folder, QStringLiteral("Open"))->click();
        QCOMPARE(m_opened, QStringList{QStringLiteral("local")});
    }

    // A failed start: the log opens with its application, and Restart with no process left
    // starts the server afresh.
    void failedShowsTheLogAndRestartsAfresh()
    {
        // No server has been installed at this point, and that is what makes the start fail.
        m_models->setFolder();
        m_models->server->start(true);
        QCOMPARE(m_models->status(), Kind::failed);
        HomeView* page = show();
        QVERIFY(page);
        buttonIn(page, QStringLiteral("Show Log"))->click();
        QCOMPARE(m_workspace.opened,
                 QList<QUrl>{QUrl::fromLocalFile(m_models->settings->logFile())});
        // Installed only after the failure, so the click on "Restart Server" is what finds it and
        // brings the status to running.
        m_models->installServer();
        buttonIn(page, QStringLiteral("Restart Server"))->click();
        QVERIFY(waitUntil([&] { return m_models->status() == Kind::running; }, 15000));
        QVERIFY(waitUntil([&] { return visibleLabel(page, QStringLiteral("On the air")); }));
    }

    // Remove asks first; confirmed, the server stops and stays stopped although a web library
    // remains.
    void removingTheFolderStopsTheServer()
    {
        m_models->installServer();
        m_models->setFolder();
        m_models->setWebLibrary();
        QVERIFY(m_models->startAndWait());
        HomeView* page = show();
        QVERIFY(page);
        SourceCard* folder = card(page, QStringLiteral("Folder on this computer"));
        buttonIn(folder, QStringLiteral("Remove"))->click();
        QVERIFY(answerConfirmation(page, QStringLiteral("Remove this source?"),
                                   QStringLiteral("Cancel")));
        // The cancelled alert has to be gone before the next click, because answerConfirmation
        // takes the first message box it finds under the page and could otherwise answer the old
        // one.
        QVERIFY(waitUntil([&] { return !page->findChild<QMessageBox*>(); }));
        QVERIFY(m_models->settings->hasMediaRoot());
        QCOMPARE(m_models->status(), Kind::running);

        buttonIn(folder, QStringLiteral("Remove"))->click();
        QVERIFY(answerConfirmation(page, QStringLiteral("Remove this source?"),
                                   QStringLiteral("Remove")));
        QVERIFY(!m_models->settings->mediaRoot());
        QVERIFY(waitUntil([&] { return m_models->status() == Kind::stopped; }));
        // Nothing can be awaited when the point is that no restart comes, so the test gives one a
        // second and a half to show itself.
        QTest::qWait(1500);
        QCOMPARE(m_models->status(), Kind::stopped);
        QVERIFY(visibleLabel(page, QStringLiteral("Stopped")));
        QCOMPARE(buttons(page), (QStringList{"Start Server", "Open (off)", "Edit…", "Remove",
                                             "Choose Local Folder"}));
    }

    void removingTheWebLibraryRestartsOnlyARunningServer_data()
    {
        QTest::addColumn<bool>("running");
        QTest::newRow("running: restarted") << true;
        QTest::newRow("stopped: stays stopped") << false;
    }
    void removingTheWebLibraryRestartsOnlyARunningServer()
    {
        QFETCH(bool, running);
        m_models->installServer();
        m_models->setFolder();
        m_models->setWebLibrary();
        if (running)
            QVERIFY(m_models->startAndWait());
        HomeView* page = show();
        QVERIFY(page);
        // Collects the statuses from here on. The start made before the page was shown is not
        // among them, so an empty list means the server was left alone.
        QList<Kind> seen;
        connect(m_models->server.get(), &ServerManager::statusChanged, page,
                [&] { seen << m_models->status(); });
        buttonIn(card(page, QStringLiteral("Web server")), QStringLiteral("Remove"))->click();
        QVERIFY(answerConfirmation(page, QStringLiteral("Remove this source?"),
                                   QStringLiteral("Remove")));
        QVERIFY(!m_models->settings->ftp().isSet());
        // Compares the whole value with a default one, so no single field of the removed
        // connection may linger.
        QCOMPARE(m_models->settings->ftp(), FtpSettings{});
        if (running) {
            // Running at the end proves nothing by itself, as the server ran before. At least two
            // changes, with starting among them, show that it went down and came back.
            QVERIFY(
                waitUntil([&] { return seen.size() >= 2 && seen.last() == Kind::running; }, 15000));
            QVERIFY(seen.contains(Kind::starting));
        } else {
            QTest::qWait(1000);
            QCOMPARE(seen, QList<Kind>{});
            QCOMPARE(m_models->status(), Kind::stopped);
        }
        // The card still exists after the removal and is merely hidden, so it can be looked up and
        // asked.
        QVERIFY(!card(page, QStringLiteral("Web server"))->isVisibleTo(page));
    }

    // The rows' controls reach the server, and the rows follow its next answer at once.
    void conversionAndOriginalsControls()
    {
        m_models->installServer();
        m_models->setFolder();
        m_models->answer({{"setup", setupAnswer(true, 2)}});
        QVERIFY(m_models->startAndWait());
        HomeView* page = show();
        QVERIFY(page);
        QVERIFY(waitUntil([&] { return buttonIn(page, QStringLiteral("Stop")); }));
        // The next answer is put in place before the click, so whatever the page asks after "Stop"
        // already reports the conversion as ended.
        m_models->answer({{"setup", setupAnswer(false, 2)}});
        buttonIn(page, QStringLiteral("Stop"))->click();
        QVERIFY(waitUntil([&] { return buttonIn(page, QStringLiteral("Delete…")); }, 3000));
        QVERIFY(m_models->requests().contains(QStringLiteral("DELETE /api/convert")));
        QVERIFY(!buttonIn(page, QStringLiteral("Stop")));

        // "Show in File Manager" also stands on the folder's card, where it reveals the folder.
        // The button meant here belongs to the originals and sends a request to the server, so
        // those inside the card are left out and exactly one must remain.
        QList<QPushButton*> shows;
        for (QPushButton* button : page->findChildren<QPushButton*>())
            if (button->text() == QStringLiteral("Show in File Manager") &&
                button->isVisibleTo(page) &&
                !card(page, QStringLiteral("Folder on this computer"))->isAncestorOf(button))
                shows << button;
        QCOMPARE(shows.size(), 1);
        shows.first()->click();
        QVERIFY(waitUntil([&] {
            return m_models->requests().contains(QStringLiteral("POST /api/convert/originals"));
        }));

        // As with "Stop", the answer without originals has to be ready before the deletion is
        // confirmed, or the row would still have files to report.
        m_models->answer({{"setup", setupAnswer(false, 0)}});
        buttonIn(page, QStringLiteral("Delete…"))->click();
        QVERIFY(answerConfirmation(page, QStringLiteral("Delete the originals?"),
                                   QStringLiteral("Delete")));
        QVERIFY(waitUntil([&] {
            return m_models->requests().contains(QStringLiteral("DELETE /api/convert/originals"));
        }));
        QVERIFY(waitUntil([&] { return !buttonIn(page, QStringLiteral("Delete…")); }, 3000));
    }

    // The server stops: the statistics lines go at once, not at the loop's next turn.
    void statisticsGoWhenTheServerStops()
    {
        m_models->installServer();
        m_models->setFolder();
        m_models->answer({{"setup", setupAnswer(false)}});
        QVERIFY(m_models->startAndWait());
        HomeView* page = show();
        QVERIFY(page);
        QVERIFY(waitUntil([&] { return anyStatsLine(page); }));
        buttonIn(page, QStringLiteral("Stop Server"))->click();
        QVERIFY(waitUntil([&] { return visibleLabel(page, QStringLiteral("Stopped")); }));
        // The limit of one second is the point of the check: lines that lingered until a later
        // round of questions could miss it.
        QVERIFY(waitUntil([&] { return !anyStatsLine(page); }, 1000));
        QVERIFY(!visibleLabel(page, m_models->server->lanURL()));
    }

    // Leaving the page ends the loop; coming back starts from absent statistics.
    void hiddenPageAsksNothing()
    {
        m_models->installServer();
        m_models->setFolder();
        m_models->answer({{"setup", setupAnswer(true)}});
        QVERIFY(m_models->startAndWait());
        HomeView* page = show();
        QVERIFY(page);
        // Makes sure the page has been asking before it is hidden; otherwise the unchanged count
        // below would prove nothing.
        QVERIFY(waitUntil([&] { return anyStatsLine(page); }));
        page->hide();
        const int asked = m_models->requests().size();
        QTest::qWait(2600);
        QCOMPARE(m_models->requests().size(), asked);
        page->show();
        // Checked before the event loop runs again, so no new answer can have come in: lines
        // visible here would be left over from before the page was hidden.
        QVERIFY(!anyStatsLine(page));
        QVERIFY(waitUntil([&] { return anyStatsLine(page); }));
    }
};

QTEST_MAIN(HomeViewTest)
#include "tst_HomeView.moc"
