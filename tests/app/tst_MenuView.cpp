// The tray menu as it is drawn: every line as the models have it, also when a folder, a path or a
// failure message holds an "&", and the keep-awake choice as radio items of one group.
#include "app/MenuView.h"
#include "supervision/Harness.h"

#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QStyleOptionMenuItem>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

// The visible lines as drawn: "&x" marks a mnemonic and shows as "x", "&&" shows as "&".
QStringList shownLines(const QMenu* menu)
{
    QStringList lines;
    // The menu can hold hidden lines, and items() has no counterpart for them, so they are skipped
    // along with the separators.
    for (QAction* action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        // Doubled marks are parked as a control character first, or removing the single ones would
        // take them too: "Films && T&V" becomes "Films \x01 T&V", then "Films \x01 TV", then
        // "Films & TV".
        QString text = action->text().replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        lines << text.remove(QLatin1Char('&')).replace(QLatin1Char('\x01'), QLatin1Char('&'));
    }
    return lines;
}

// Leaves out separators as shownLines() does and stays at the top level, so the two lists match
// index by index.
QStringList modelLines(const MenuView& menu)
{
    QStringList lines;
    for (const MenuItem& item : menu.items())
        if (item.kind != MenuItem::Kind::separator)
            lines << item.text;
    return lines;
}

// initStyleOption() is protected in QMenu; the using declaration makes it callable from the test
// and adds nothing else.
struct Probe : QMenu
{
    using QMenu::initStyleOption;
};

} // namespace

// Each slot has its own Harness and MenuView. Drawn lines are polled with waitUntil(), so the menu
// may redraw some time after a model changes.
class TestMenuView : public QObject
{
    Q_OBJECT

private slots:
    void linesFromNamesAndPathsAreShownAsWritten()
    {
        Harness world;
        const QString root = world.media.path() + QStringLiteral("/Tom & Jerry/Films & TV");
        QVERIFY(QDir().mkpath(root));
        // Put in before the root is set, so that the first status the settings get for it is
        // online.
        world.volumes.online.insert(root);
        world.settings->setMediaRoot(root);
        MenuView menu(*world.settings, *world.manager, nullptr, [] {});
        QVERIFY(waitUntil(
            [&] { return shownLines(menu.menu()).contains("Open Video Folder (Films & TV)"); }));
        // The wait proves one line only; this compares the rest.
        QCOMPARE(shownLines(menu.menu()), modelLines(menu));

        // The directory stays on disk: what makes the folder offline is its absence from this set,
        // once the status is refreshed.
        world.volumes.online.remove(root);
        world.settings->refreshFolderStatus();
        QVERIFY(waitUntil([&] {
            return shownLines(menu.menu())
                .contains("Video folder “Films & TV” is offline: is the drive plugged in?");
        }));
        QCOMPARE(shownLines(menu.menu()), modelLines(menu));

        world.volumes.online.insert(root);
        world.settings->refreshFolderStatus();
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        QVERIFY(
            waitUntil([&] { return shownLines(menu.menu()).contains("On the air — " + root); }));
        QCOMPARE(shownLines(menu.menu()), modelLines(menu));
    }

    void aFailureMessageIsShownAsWritten()
    {
        Harness world;
        // The printed line has to come back inside the manager's message, apostrophe and "&"
        // included.
        FixtureMode fixture({{"FIXTURE_MODE", "exit"},
                             {"FIXTURE_EXIT_CODE", "7"},
                             {"FIXTURE_PRINT", "Error: can't read Tom & Jerry"}});
        MenuView menu(*world.settings, *world.manager, nullptr, [] {});
        world.manager->start(true);
        const QString message =
            QStringLiteral("Server keeps crashing: Error: can't read Tom & Jerry. See the log.");
        // The manager is waited for first and the menu second, so a failure tells which of them
        // fell behind. value(0) gives an empty string when there are no lines yet.
        QVERIFY(waitUntil([&] { return world.manager->status().message() == message; }, 20000));
        QVERIFY(waitUntil([&] { return shownLines(menu.menu()).value(0) == message; }));
        QCOMPARE(shownLines(menu.menu()), modelLines(menu));
    }

    void keepAwakeEntriesAreOneRadioGroup()
    {
        Harness world;
        MenuView menu(*world.settings, *world.manager, nullptr, [] {});
        QMenu* keepAwake = nullptr;
        for (QAction* action : menu.menu()->actions())
            if (action->menu())
                keepAwake = action->menu();
        QVERIFY(keepAwake);
        const QList<QAction*> entries = keepAwake->actions();
        QCOMPARE(entries.size(), 3);
        QActionGroup* group = entries.first()->actionGroup();
        QVERIFY(group && group->isExclusive());
        for (QAction* entry : entries) {
            QCOMPARE(entry->actionGroup(), group);
            QStyleOptionMenuItem option;
            // The group makes the choice exclusive, but the style draws from this option:
            // Exclusive gives a radio mark where a plain checkable entry would get a tick.
            static_cast<Probe*>(keepAwake)->initStyleOption(&option, entry);
            QCOMPARE(option.checkType, QStyleOptionMenuItem::Exclusive);
        }
        // As drawn, beside the pictures of the screens.
        QVERIFY(keepAwake->grab().save(
            QStringLiteral(TELVANE_BUILD_BINDIR "/../tests/screens/menu-keep-awake.png")));

        // The setting is written within trigger(), so it is compared at once, while the marks are
        // polled. The pointers in entries date from before the change, so the actions must survive
        // a redraw.
        entries.at(2)->trigger();
        QCOMPARE(world.settings->keepAwake(), KeepAwakeMode::off);
        QVERIFY(waitUntil([&] {
            return !entries.at(0)->isChecked() && !entries.at(1)->isChecked() &&
                   entries.at(2)->isChecked();
        }));
        // The other direction: the model changes without a click, and the mark moves from the
        // third entry to the second.
        world.settings->setKeepAwake(KeepAwakeMode::onPower);
        QVERIFY(waitUntil([&] {
            return !entries.at(0)->isChecked() && entries.at(1)->isChecked() &&
                   !entries.at(2)->isChecked();
        }));
    }
};

QTEST_MAIN(TestMenuView)
#include "tst_MenuView.moc"
