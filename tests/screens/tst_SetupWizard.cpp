/*
 * Checks the setup wizard without any widgets, in two layers. The first tests call
 * SetupContent::compute() on hand-made states and compare the texts, rows and buttons it gives for
 * them. The later ones use a World, where a real SetupWizard runs on a test harness: inspect()
 * records a path, answer() supplies the result, and the test reads the wizard's content, the
 * stored media root, the server's status and the router's page. The router is shared by the
 * process, so each World sets it to the setup page first.
 */
#include "screens/SetupWizard.h"
#include "shell/MainWindowNavigator.h"
#include "supervision/Harness.h"
#include "windows/AppRouter.h"

#include <QSignalSpy>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using SetupView::Inspection;
using SetupView::Suggestion;
using SetupView::Volume;
using Screen = SetupContent::Screen;
using Action = SetupContent::Action;
using Kind = ServerManager::Status::Kind;

// Lets a SetupState be carried by QTest's data columns and fetched again. The macro has to stand
// outside any namespace.
Q_DECLARE_METATYPE(SetupState)

namespace {

// The three volumes differ in kind, which decides the symbol of a row. The last part of each id is
// also the name that titles and buttons show.
const Volume films{QStringLiteral("/media/user/Films"), QStringLiteral("Films"),
                   Volume::Kind::drive, QStringLiteral("/media/user/Films")};
const Volume nas{QStringLiteral("/mnt/nas"), QStringLiteral("nas"), Volume::Kind::share,
                 QStringLiteral("Network share · smb://nas/films")};
// Used only for the disk symbol; the list a World gives holds just the other two.
const Volume data{QStringLiteral("/data"), QStringLiteral("data"), Volume::Kind::disk,
                  QStringLiteral("/data")};

// A wizard on a supervised world whose inspections the test answers itself.
struct World
{
    // Comes first because the navigator and the wizard refer to its settings and server manager,
    // so it must be destroyed after them.
    Harness harness;
    // Counts reads of the volume list, which tells a plain step back from one that rescans. The
    // wizard reads the list once while it is being made.
    int listings = 0;
    QStringList inspected;
    MainWindowNavigator navigator{*harness.settings, *harness.manager};
    std::unique_ptr<SetupWizard> wizard;

    World()
    {
        wizard = std::make_unique<SetupWizard>(
            *harness.settings, *harness.manager, navigator,
            [this] {
                ++listings;
                return QList<Volume>{films, nas};
            },
            [this](const QString& path) { inspected << path; });
        // Starting on the setup page lets a test tell whether the wizard moved on to the folder
        // steps or stayed.
        AppRouter::shared().setPage(AppRouter::Page::setup());
    }

    // A folder the fake folder status counts as online.
    QString folder(const QString& name)
    {
        // Accepts nested names such as "Drive/Movies". Only the exact path is marked online, so a
        // subfolder needs a call of its own even when its parent has had one.
        QDir(harness.media.path()).mkpath(name);
        const QString path = harness.media.filePath(name);
        harness.volumes.online.insert(path);
        return path;
    }

    // Delivers the result in the same call, so the content can be checked on the next line.
    // Leaving out the suggestion means that no single folder stood out.
    void answer(const QString& path, bool canSave, std::optional<Suggestion> suggestion = {})
    {
        Inspection inspection;
        inspection.path = path;
        inspection.canSave = canSave;
        inspection.suggestion = std::move(suggestion);
        wizard->applyInspection(inspection);
    }
};

} // namespace

class TestSetupWizard : public QObject
{
    Q_OBJECT

private slots:
    void screenFollowsTheFirstStateThatIsSet_data()
    {
        QTest::addColumn<SetupState>("state");
        QTest::addColumn<Screen>("screen");
        const Suggestion suggestion{"/media/user/Films", "/media/user/Films/Movies", 95, 100};
        SetupState all;
        // Starts with all four states set and then clears the strongest one before each further
        // row, so each row shows which state wins among those left. The order is chosen,
        // read-only, suggestion, looking.
        all.chosen = "/a", all.readOnly = "/b", all.suggestion = suggestion, all.looking = "/c";
        QTest::newRow("chosen beats everything") << all << Screen::onAir;
        all.chosen.reset();
        QTest::newRow("read-only beats a suggestion") << all << Screen::cantWrite;
        all.readOnly.reset();
        QTest::newRow("suggestion beats looking") << all << Screen::confirm;
        all.suggestion.reset();
        QTest::newRow("looking") << all << Screen::looking;
        QTest::newRow("nothing set") << SetupState{} << Screen::picker;
    }
    void screenFollowsTheFirstStateThatIsSet()
    {
        QFETCH(SetupState, state);
        QFETCH(Screen, screen);
        // The screen follows from the state alone here, so a stopped server and an empty address
        // will do.
        QCOMPARE(SetupContent::compute(state, ServerManager::Status::stopped(), {}).screen, screen);
    }

    void pickerRowsAndTheirEmptyLabel()
    {
        SetupState state;
        state.volumes = {films, nas, data};
        SetupContent content = SetupContent::compute(state, {}, {});
        QCOMPARE(content.rows.size(), 3);
        // Compares the whole row: id, symbol, name and the line with it. The other two rows differ
        // by kind, so only their symbols are checked.
        QCOMPARE(content.rows[0], (SetupContent::VolumeRow{films.id, "externaldrive.fill", "Films",
                                                           "/media/user/Films"}));
        QCOMPARE(content.rows[1].symbol, QStringLiteral("server.rack"));
        QCOMPARE(content.rows[2].symbol, QStringLiteral("internaldrive.fill"));
        QVERIFY(content.emptyText.isEmpty());
        QCOMPARE(content.trailing,
                 (QList<SetupContent::Button>{{"Cancel", Action::cancel, false, true}}));

        // A state without volumes gives no rows but a symbol and a text to fill their place.
        content = SetupContent::compute(SetupState{}, {}, {});
        QVERIFY(content.rows.isEmpty());
        QCOMPARE(content.emptySymbol, QStringLiteral("externaldrive.badge.questionmark"));
        QCOMPARE(content.emptyText,
                 QStringLiteral("No drives or network shares found. Plug in a drive, connect to "
                                "a share in your file manager, or choose a folder below."));
        // The buttons at the leading edge stay when the list is empty, as choosing a folder is
        // then the way forward.
        QCOMPARE(content.leading.size(), 2);
        QCOMPARE(content.leading[0].label, QStringLiteral("Choose a Folder…"));
    }

    void confirmScreenNamesBothCountsAndBothChoices()
    {
        SetupState state;
        // Holds the picked path, the suggested folder in it, the videos in that folder and the
        // videos in all. The names shown are the last parts of the two paths, here Films and
        // Movies.
        state.suggestion = Suggestion{"/media/user/Films", "/media/user/Films/Movies", 95, 100};
        const SetupContent content = SetupContent::compute(state, {}, {});
        QCOMPARE(content.title, QStringLiteral("Use the “Movies” folder?"));
        // The sentence comes in parts, before, bold and after, so the view can set the folder name
        // in bold without searching the text for it.
        QCOMPARE(content.emphasised->before,
                 QStringLiteral("95 of the 100 videos on Films are in "));
        QCOMPARE(content.emphasised->bold, QStringLiteral("Movies"));
        QCOMPARE(content.path, QStringLiteral("/media/user/Films/Movies"));
        // The third value marks the button that Return presses, so the subfolder is the default
        // and the whole drive has to be asked for.
        QCOMPARE(content.trailing,
                 (QList<SetupContent::Button>{{"Use All of Films", Action::useAll},
                                              {"Use “Movies”", Action::useSuggested, true}}));
    }

    // The names are filled in once: a "%" in a drive's or a folder's name is shown as it is.
    void confirmScreenShowsNamesWithPercentSignsAsTheyAre()
    {
        SetupState state;
        // Filling in the values one after another would let the "%3" or "%1" inside a name be
        // replaced by a later value. With 1 and 3 as the counts, such a mix-up would show in the
        // text.
        state.suggestion =
            Suggestion{"/media/user/Films %3", "/media/user/Films %3/Movies %1", 1, 3};
        const SetupContent content = SetupContent::compute(state, {}, {});
        QCOMPARE(content.emphasised->before,
                 QStringLiteral("1 of the 3 videos on Films %3 are in "));
        QCOMPARE(content.emphasised->bold, QStringLiteral("Movies %1"));
        QCOMPARE(content.emphasised->after,
                 QStringLiteral(". Using that folder keeps the rest of the drive out of your "
                                "channels."));
        QCOMPARE(content.title, QStringLiteral("Use the “Movies %1” folder?"));
    }

    void statusLineByServerStatus_data()
    {
        QTest::addColumn<ServerManager::Status>("status");
        QTest::addColumn<SetupContent::StatusLine>("line");
        using Tone = SetupContent::Tone;
        QTest::newRow("stopped") << ServerManager::Status::stopped()
                                 << SetupContent::StatusLine{"Server stopped", "pause.circle",
                                                             Tone::secondary};
        // The only line without a symbol; it sets the last flag instead.
        QTest::newRow("starting") << ServerManager::Status::starting()
                                  << SetupContent::StatusLine{
                                         "Starting the server…", {}, Tone::secondary, true};
        // The address isn't part of the status: it is the third argument given to compute() in the
        // test below.
        QTest::newRow("running") << ServerManager::Status::running()
                                 << SetupContent::StatusLine{
                                        "Server running at http://box.local:3000",
                                        "checkmark.circle.fill", Tone::green};
        // The failure's own message becomes the line, unchanged.
        QTest::newRow("failed") << ServerManager::Status::failed("Port 3000 is taken.")
                                << SetupContent::StatusLine{"Port 3000 is taken.",
                                                            "exclamationmark.triangle.fill",
                                                            Tone::orange};
    }
    void statusLineByServerStatus()
    {
        QFETCH(ServerManager::Status, status);
        QFETCH(SetupContent::StatusLine, line);
        SetupState state;
        // The status line belongs to the on-air screen, so a folder must be chosen for there to be
        // one at all.
        state.chosen = "/media/user/Films";
        const SetupContent content =
            SetupContent::compute(state, status, QStringLiteral("http://box.local:3000"));
        QCOMPARE(*content.status, line);
        QCOMPARE(content.emphasised->bold, QStringLiteral("/media/user/Films"));
    }

    // Clicking a writable volume without a suggestion puts it on the air at once.
    void writableFolderWithoutSuggestionGoesStraightOnAir()
    {
        World world;
        const QString path = world.folder("Spread");
        world.wizard->inspect(path);
        // The inspection has been asked for but not answered, so nothing is stored yet.
        QCOMPARE(world.wizard->content().screen, Screen::looking);
        QCOMPARE(world.wizard->content().notes.first(),
                 QStringLiteral("Looking for videos in Spread…"));
        QCOMPARE(world.inspected, QStringList{path});

        // Writable and without a suggestion leaves nothing to ask the user, so the answer itself
        // makes the choice and starts the server.
        world.answer(path, true);
        QCOMPARE(world.wizard->content().screen, Screen::onAir);
        QCOMPARE(world.harness.settings->mediaRoot(), path);
        // Stopped before: started, with the new folder.
        QVERIFY(world.harness.waitForStatus(Kind::running));
        // Exactly one launch: choosing a folder while the server is stopped must not start it and
        // then restart it.
        QCOMPARE(world.harness.fixtureEvents("launch").size(), 1);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::folderSteps());
        // Remembers that the folder steps were opened, so that a later start doesn't open them
        // again.
        QVERIFY(world.wizard->state().openedBrowser);
    }

    void confirmChoosesTheSubfolderOrTheWholePick_data()
    {
        QTest::addColumn<Action>("action");
        QTest::addColumn<QString>("expected");
        // The expected folders are relative to the harness's media folder, which is known only
        // once the World exists.
        QTest::newRow("Return: the subfolder") << Action::useSuggested << "Drive/Movies";
        QTest::newRow("Use All of Drive") << Action::useAll << "Drive";
    }
    void confirmChoosesTheSubfolderOrTheWholePick()
    {
        QFETCH(Action, action);
        QFETCH(QString, expected);
        World world;
        const QString picked = world.folder("Drive");
        // Both folders are marked online, so either choice can be put on the air.
        world.folder("Drive/Movies");
        world.wizard->inspect(picked);
        world.answer(picked, true, Suggestion{picked, picked + "/Movies", 95, 100});
        QCOMPARE(world.wizard->content().screen, Screen::confirm);
        // Nothing is stored before the answer.
        QCOMPARE(world.harness.settings->mediaRoot(), world.harness.media.path());

        // The same call serves both rows: the suggestion still holds the picked path and the
        // subfolder, and the action decides which is stored.
        world.wizard->perform(action);
        QCOMPARE(world.wizard->content().screen, Screen::onAir);
        QCOMPARE(world.harness.settings->mediaRoot(), world.harness.media.filePath(expected));
        QVERIFY(!world.wizard->state().suggestion);
    }

    void backKeepsTheListOnConfirmAndRescansOnCantWrite()
    {
        World world;
        QCOMPARE(world.listings, 1);
        world.wizard->inspect(films.id);
        world.answer(films.id, true, Suggestion{films.id, films.id + "/Movies", 95, 100});
        world.wizard->perform(Action::back);
        QCOMPARE(world.wizard->content().screen, Screen::picker);
        // Still the one read from the start: nothing about the drives has changed, so going back
        // from the confirm screen keeps the list.
        QCOMPARE(world.listings, 1);
        QCOMPARE(world.wizard->content().rows.size(), 2);

        world.wizard->inspect(nas.id);
        // A folder that cannot hold the data is refused whatever the walk found.
        world.answer(nas.id, false, Suggestion{nas.id, nas.id + "/Movies", 95, 100});
        const SetupContent refused = world.wizard->content();
        QCOMPARE(refused.screen, Screen::cantWrite);
        QCOMPARE(refused.title, QStringLiteral("Telvane can't save to “nas”"));
        // Back is the default on this screen, which is why Return leads back to the picker.
        QCOMPARE(refused.leading.first(), (SetupContent::Button{"Back", Action::back, true}));
        world.wizard->perform(Action::back);
        QCOMPARE(world.wizard->content().screen, Screen::picker);
        // This time the list is read again, as the user may have changed the drive in the
        // meantime.
        QCOMPARE(world.listings, 2);
        // Neither the suggestion turned down nor the refused volume has touched the stored folder.
        QCOMPARE(world.harness.settings->mediaRoot(), world.harness.media.path());
    }

    void lateResultForAnotherPathChangesNothing()
    {
        World world;
        QSignalSpy changes(world.wizard.get(), &SetupWizard::changed);
        world.wizard->inspect(films.id);
        // The second pick replaces the first while that one is still unanswered, so from here on
        // only a result for nas counts.
        world.wizard->inspect(nas.id);
        // Drops the signals from the two picks, so the count below covers the late answers alone.
        changes.clear();
        // Both kinds of late answer are tried, a refusal and a suggestion, as each would set a
        // different state.
        world.answer(films.id, false);
        world.answer(films.id, true, Suggestion{films.id, films.id + "/Movies", 95, 100});
        QCOMPARE(world.wizard->state().looking, nas.id);
        QVERIFY(!world.wizard->state().readOnly && !world.wizard->state().suggestion);
        QCOMPARE(changes.size(), 0);
        // Nor after the choice: an answer once the looking line is gone is dropped too.
        const QString path = world.folder("Chosen");
        world.wizard->choose(path);
        world.answer(nas.id, false);
        QCOMPARE(world.wizard->content().screen, Screen::onAir);
    }

    // The restart flag: the running server is stopped and comes back by itself, once, with the
    // new folder; the wizard moves to the folder steps only the first time it runs.
    void choosingWhileRunningRestartsAndOpensTheFolderStepsOnce()
    {
        World world;
        world.harness.manager->start(false);
        QVERIFY(world.harness.waitForStatus(Kind::running));
        QList<Kind> seen;
        // Gone before `seen`: quitting at the end changes the status once more.
        QObject watching;
        // The status notifies on every assignment: only changes count here.
        connect(world.harness.manager.get(), &ServerManager::statusChanged, &watching, [&] {
            const Kind kind = world.harness.manager->status().kind();
            if (seen.isEmpty() || seen.last() != kind)
                seen << kind;
        });

        world.wizard->choose(world.folder("New"));
        // The restart is still under way, so the wizard has not moved on yet.
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::setup());
        // Three changes are one whole restart: stopped, starting, running. The first run isn't
        // among them, since the list is filled only from changes after the connection above.
        QVERIFY(waitUntil([&] { return seen.size() >= 3; }, 10000));
        QCOMPARE(seen.mid(0, 3), (QList<Kind>{Kind::stopped, Kind::starting, Kind::running}));
        // One launch from the start at the top and one from the restart, so the choice did not
        // cause a second restart.
        QCOMPARE(world.harness.fixtureEvents("launch").size(), 2);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::folderSteps());

        AppRouter::shared().setPage(AppRouter::Page::setup());
        // A further restart adds three more changes, six in all, and must leave the page set just
        // above alone.
        world.harness.manager->restart();
        QVERIFY(waitUntil([&] { return seen.size() >= 6; }, 10000));
        // The last status change may come before a page change that follows from it, so some time
        // is given for an unwanted move to show.
        QTest::qWait(200);
        QCOMPARE(seen.last(), Kind::running);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::setup());
    }

    void failedStartShowsItsMessageInOrangeAndStays()
    {
        World world;
        // Removed before the choice, so the start that the choice sets off fails right away and
        // the content can be read without waiting.
        QFile::remove(world.harness.resources.filePath("server/server.js"));
        world.wizard->choose(world.folder("Films"));
        const SetupContent content = world.wizard->content();
        QCOMPARE(content.status->text,
                 QStringLiteral("The bundled server is missing. Reinstall the app."));
        QCOMPARE(content.status->tone, SetupContent::Tone::orange);
        QCOMPARE(AppRouter::shared().page(), AppRouter::Page::setup());
        // The choice is kept although the server did not start.
        QCOMPARE(world.harness.settings->mediaRoot(), world.harness.media.filePath("Films"));
    }
};

// Runs without a GUI application, which is enough because the wizard is used here without its
// view.
QTEST_GUILESS_MAIN(TestSetupWizard)
#include "tst_SetupWizard.moc"
