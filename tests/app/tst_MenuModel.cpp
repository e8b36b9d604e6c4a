/*
 * Checks the menu that MenuModel::items builds for a given State, without any widget: each data
 * row pairs a State with the whole menu written out as text. describe() flattens the returned
 * items into lines, so one list comparison covers texts, kinds, order, marks and shortcuts.
 * withFolder() gives the rows a common starting State, while middle() and pages() write the parts
 * of the expected text that repeat. What the text can't show, the action and keep-awake mode
 * behind an entry, has a test of its own, and so has the folder title made from a path.
 */
#include "app/MenuModel.h"

#include <QTest>

using namespace telvane;

// QTest carries column values by metatype, which this makes of State for addColumn and QFETCH
// below. It stands outside every namespace because the macro specialises a Qt template.
Q_DECLARE_METATYPE(telvane::MenuModel::State)

namespace {

// One line per item: a mark for its kind and state, then its text and shortcut.
//   "·" text line, "+" enabled button, "-" inactive button, "[x]"/"[ ]" switch, ">" submenu,
//   "—" divider.
QStringList describe(const QList<MenuItem>& items, const QString& indent = {})
{
    QStringList lines;
    for (const MenuItem& item : items) {
        QString line;
        // Only buttons show whether they are enabled and only switches whether they are checked;
        // for the other kinds those fields leave no trace in the line.
        switch (item.kind) {
        case MenuItem::Kind::text:
            line = QStringLiteral("· ") + item.text;
            break;
        case MenuItem::Kind::button:
            line = (item.enabled ? QStringLiteral("+ ") : QStringLiteral("- ")) + item.text;
            break;
        case MenuItem::Kind::toggle:
            line = (item.checked ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) + item.text;
            break;
        case MenuItem::Kind::submenu:
            line = QStringLiteral("> ") + item.text;
            break;
        case MenuItem::Kind::separator:
            line = QStringLiteral("—");
            break;
        }
        // An item without a shortcut gets no trailing spaces, so most expected lines are just mark
        // and text; with one it reads "+ Open Telvane  ⟨Ctrl+O⟩".
        if (!item.shortcut.isEmpty())
            line += QStringLiteral("  ⟨%1⟩").arg(item.shortcut);
        lines << indent + line;
        // The submenu's own line is already in the list, so its entries follow it, four spaces
        // deeper: "> Keep Computer Awake", then "    [x] While serving".
        if (item.kind == MenuItem::Kind::submenu)
            lines << describe(item.entries, indent + QStringLiteral("    "));
    }
    return lines;
}

// A State with a folder that is set and online, for rows that then change only the fields they are
// about. Fields not set here keep their defaults, which the default arguments of middle() stand
// for.
MenuModel::State withFolder(MenuModel::Server server)
{
    MenuModel::State state;
    state.server = server;
    // Path, presence, online state and name are separate fields that must agree by hand: "Movies"
    // is the last component of the path.
    state.mediaRoot = QStringLiteral("/media/films/Movies");
    state.hasMediaRoot = true;
    state.folderOnline = true;
    state.folderName = QStringLiteral("Movies");
    state.lanURL = QStringLiteral("http://studio.local:3000");
    return state;
}

// The part of the menu that every state shares, after the folder item.
QStringList middle(const QString& folderLine, bool launchAtLogin = false,
                   KeepAwakeMode mode = KeepAwakeMode::always)
{
    // Compares each entry with the chosen mode, so exactly one of the three lines gets "[x]". The
    // four leading spaces are the indent describe() gives to nested entries.
    const auto mark = [mode](KeepAwakeMode entry) {
        return entry == mode ? QStringLiteral("    [x] ") : QStringLiteral("    [ ] ");
    };
    // The submenu's entries stand in the same flat list as their parent, as describe() returns
    // them. The list ends with the divider that comes before the start or stop button.
    return {folderLine,
            QStringLiteral("+ Change Video Folder…"),
            QStringLiteral("+ Settings…"),
            (launchAtLogin ? QStringLiteral("[x] ") : QStringLiteral("[ ] ")) +
                QStringLiteral("Start at Login"),
            QStringLiteral("> Keep Computer Awake"),
            mark(KeepAwakeMode::always) + QStringLiteral("While serving"),
            mark(KeepAwakeMode::onPower) + QStringLiteral("While serving, when plugged in"),
            mark(KeepAwakeMode::off) + QStringLiteral("Off"),
            QStringLiteral("+ Show Log"),
            QStringLiteral("—")};
}

// The block between the status lines and the folder item, with a divider at both ends. "Open
// Telvane" is enabled in any state, three pages need a running server, and the upload needs an
// upload host as well: pages(true, false) marks only the upload line with "-".
QStringList pages(bool running, bool upload)
{
    const QString on = running ? QStringLiteral("+ ") : QStringLiteral("- ");
    return {QStringLiteral("—"),
            QStringLiteral("+ Open Telvane  ⟨Ctrl+O⟩"),
            on + QStringLiteral("Open Full Admin…"),
            on + QStringLiteral("Open Player…"),
            (running && upload ? QStringLiteral("+ ") : QStringLiteral("- ")) +
                QStringLiteral("Upload to Web Server…"),
            on + QStringLiteral("Find Movies…"),
            QStringLiteral("—")};
}

const QString kQuit = QStringLiteral("+ Quit Telvane Server  ⟨Ctrl+Q⟩");

} // namespace

// The slots share no data: each calls MenuModel's static functions with a State of its own, so
// they can run alone or in any order.
class TestMenuModel : public QObject
{
    Q_OBJECT

private slots:
    // Each expected list has the same order: status, notes on the folder or on keeping awake, Copy
    // Address, pages(), middle(), start or stop, quit. The lists are compared whole, so a line
    // added to the menu has to be added here or in the helpers too.
    void menuFollowsState_data()
    {
        QTest::addColumn<MenuModel::State>("state");
        QTest::addColumn<QStringList>("expected");

        // The default State counts as no folder, so both the folder item and the start button are
        // disabled.
        MenuModel::State notSetUp;
        QTest::newRow("not set up")
            << notSetUp
            << (QStringList{QStringLiteral("· Not set up yet")} + pages(false, false) +
                middle(QStringLiteral("- Open Video Folder")) +
                QStringList{QStringLiteral("- Start Server"), kQuit});

        QTest::newRow("stopped") << withFolder(MenuModel::Server::stopped)
                                 << (QStringList{QStringLiteral("· Stopped")} +
                                     pages(false, false) +
                                     middle(QStringLiteral("+ Open Video Folder (Movies)")) +
                                     QStringList{QStringLiteral("+ Start Server"), kQuit});

        // A starting server can already be stopped, but the pages stay disabled and no address is
        // offered although lanURL is filled in: both wait for running.
        QTest::newRow("starting") << withFolder(MenuModel::Server::starting)
                                  << (QStringList{QStringLiteral("· Starting…")} +
                                      pages(false, false) +
                                      middle(QStringLiteral("+ Open Video Folder (Movies)")) +
                                      QStringList{QStringLiteral("+ Stop Server"), kQuit});

        // The status line has the full path while the folder item has only the name.
        QTest::newRow("running with a folder")
            << withFolder(MenuModel::Server::running)
            << (QStringList{QStringLiteral("· On the air — /media/films/Movies"),
                            QStringLiteral("+ Copy Address  (http://studio.local:3000)")} +
                pages(true, false) + middle(QStringLiteral("+ Open Video Folder (Movies)")) +
                QStringList{QStringLiteral("+ Stop Server"), kQuit});

        // The message takes the place of a fixed status text, and the server can be started again
        // as when stopped.
        MenuModel::State failed = withFolder(MenuModel::Server::failed);
        failed.failureMessage = QStringLiteral("The server did not answer within 60 seconds");
        QTest::newRow("failed with a message")
            << failed
            << (QStringList{QStringLiteral("· The server did not answer within 60 seconds")} +
                pages(false, false) + middle(QStringLiteral("+ Open Video Folder (Movies)")) +
                QStringList{QStringLiteral("+ Start Server"), kQuit});

        // The server's state stays "starting", so only the status text differs from that row.
        MenuModel::State waiting = withFolder(MenuModel::Server::starting);
        waiting.waitingForKeyring = true;
        QTest::newRow("waiting for the keyring")
            << waiting
            << (QStringList{QStringLiteral("· Waiting for the keyring…")} + pages(false, false) +
                middle(QStringLiteral("+ Open Video Folder (Movies)")) +
                QStringList{QStringLiteral("+ Stop Server"), kQuit});

        // The one difference from a plain failure is the button, which reads "Retry" in place of
        // "Start Server".
        MenuModel::State keyringFailed = withFolder(MenuModel::Server::failed);
        keyringFailed.failureMessage = QStringLiteral("Couldn't read the viewer password");
        keyringFailed.keyringFailed = true;
        QTest::newRow("the keyring's wait gave up")
            << keyringFailed
            << (QStringList{QStringLiteral("· Couldn't read the viewer password")} +
                pages(false, false) + middle(QStringLiteral("+ Open Video Folder (Movies)")) +
                QStringList{QStringLiteral("+ Retry"), kQuit});

        // An offline folder is still a folder that is set: it adds a note and disables the folder
        // item, but the start button stays enabled.
        MenuModel::State drive = withFolder(MenuModel::Server::stopped);
        drive.folderOnline = false;
        QTest::newRow("folder offline on a drive")
            << drive
            << (QStringList{QStringLiteral("· Stopped"),
                            QStringLiteral(
                                "· Video folder “Movies” is offline: is the drive plugged in?")} +
                pages(false, false) + middle(QStringLiteral("- Open Video Folder (Movies)")) +
                QStringList{QStringLiteral("+ Start Server"), kQuit});

        // Taken from the drive's State, so the remount URL alone accounts for the other wording
        // and the reconnect button.
        MenuModel::State share = drive;
        share.hasRemountURL = true;
        QTest::newRow("folder offline on a share")
            << share
            << (QStringList{QStringLiteral("· Stopped"),
                            QStringLiteral("· Video folder “Movies” is offline: its network "
                                           "share isn't connected"),
                            QStringLiteral("+ Reconnect Video Folder")} +
                pages(false, false) + middle(QStringLiteral("- Open Video Folder (Movies)")) +
                QStringList{QStringLiteral("+ Start Server"), kQuit});

        // Four fields at once: keepingAwake adds the note, hasBattery adds its warning about the
        // lid, and the other two only move marks in middle(). No other row has "Start at Login"
        // checked.
        MenuModel::State awakeBattery = withFolder(MenuModel::Server::running);
        awakeBattery.keepingAwake = true;
        awakeBattery.hasBattery = true;
        awakeBattery.launchAtLogin = true;
        awakeBattery.keepAwake = KeepAwakeMode::onPower;
        QTest::newRow("keeping awake with a battery")
            << awakeBattery
            << (QStringList{
                    QStringLiteral("· On the air — /media/films/Movies"),
                    QStringLiteral("· ☕ Keeping this computer awake · closing the lid stops "
                                   "the channels"),
                    QStringLiteral("+ Copy Address  (http://studio.local:3000)")} +
                pages(true, false) +
                middle(QStringLiteral("+ Open Video Folder (Movies)"), true,
                       KeepAwakeMode::onPower) +
                QStringList{QStringLiteral("+ Stop Server"), kQuit});

        // The mode is off and the note still appears: it follows keepingAwake, while keepAwake
        // only decides which entry is marked.
        MenuModel::State awake = withFolder(MenuModel::Server::running);
        awake.keepingAwake = true;
        awake.keepAwake = KeepAwakeMode::off;
        QTest::newRow("keeping awake without a battery")
            << awake
            << (QStringList{QStringLiteral("· On the air — /media/films/Movies"),
                            QStringLiteral("· ☕ Keeping this computer awake"),
                            QStringLiteral("+ Copy Address  (http://studio.local:3000)")} +
                pages(true, false) +
                middle(QStringLiteral("+ Open Video Folder (Movies)"), false, KeepAwakeMode::off) +
                QStringList{QStringLiteral("+ Stop Server"), kQuit});

        // A web library alone: no media root, so no folder in the status line and no start.
        MenuModel::State webEmptyHost;
        // The status line therefore ends in the dash and a space, and the comparison is exact, so
        // that space belongs to the expected text. Without an ftpHost the upload stays disabled
        // even though the server runs.
        webEmptyHost.server = MenuModel::Server::running;
        webEmptyHost.lanURL = QStringLiteral("http://studio.local:3000");
        webEmptyHost.folderOnline = false;
        QTest::newRow("web library with an empty host, running")
            << webEmptyHost
            << (QStringList{QStringLiteral("· On the air — "),
                            QStringLiteral("+ Copy Address  (http://studio.local:3000)")} +
                pages(true, false) + middle(QStringLiteral("- Open Video Folder")) +
                QStringList{QStringLiteral("+ Stop Server"), kQuit});

        // The host is the only change, and the upload line is the only one that turns from "-" to
        // "+".
        MenuModel::State webHost = webEmptyHost;
        webHost.ftpHost = QStringLiteral("ftp.example.org");
        QTest::newRow("web library with a host, running")
            << webHost
            << (QStringList{QStringLiteral("· On the air — "),
                            QStringLiteral("+ Copy Address  (http://studio.local:3000)")} +
                pages(true, true) + middle(QStringLiteral("- Open Video Folder")) +
                QStringList{QStringLiteral("+ Stop Server"), kQuit});
    }

    void menuFollowsState()
    {
        QFETCH(MenuModel::State, state);
        QFETCH(QStringList, expected);
        const QStringList actual = describe(MenuModel::items(state));
        // QCOMPARE on two lists names just the first difference, so the whole menu is printed
        // before it. noquote() keeps the line breaks real instead of escaped.
        if (actual != expected)
            qWarning().noquote() << "actual menu:\n" + actual.join(QLatin1Char('\n'));
        QCOMPARE(actual, expected);
    }

    // describe() leaves out actions, so two entries with swapped actions would pass the table
    // above. The walk collects them in menu order from a running server's menu, which has the most
    // top-level buttons of the plain folder states.
    void actionsAndModesAreWired()
    {
        const QList<MenuItem> items = MenuModel::items(withFolder(MenuModel::Server::running));
        QList<MenuAction> actions;
        // Stays empty when the menu has no submenu, and is verified below before it is read.
        std::optional<MenuItem> keepAwake;
        for (const MenuItem& item : items) {
            if (item.kind == MenuItem::Kind::submenu)
                keepAwake = item;
            else if (item.kind != MenuItem::Kind::separator && item.kind != MenuItem::Kind::text)
                actions << item.action;
        }
        // Disabled entries count too: openUpload is listed although this State has no host. The
        // submenu is left out, as its entries are checked one by one below.
        const QList<MenuAction> expected = {
            MenuAction::copyAddress,  MenuAction::openApp,
            MenuAction::openAdmin,    MenuAction::openPlayer,
            MenuAction::openUpload,   MenuAction::openFind,
            MenuAction::openFolder,   MenuAction::changeFolder,
            MenuAction::openSettings, MenuAction::toggleLaunchAtLogin,
            MenuAction::showLog,      MenuAction::stopServer,
            MenuAction::quit};
        QCOMPARE(actions, expected);
        QVERIFY(keepAwake);
        QCOMPARE(keepAwake->entries.size(), 3);
        // The three entries share one action, so the mode is what tells them apart. The size check
        // above keeps the indexes in range.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(keepAwake->entries[i].action, MenuAction::chooseKeepAwake);
            QCOMPARE(keepAwake->entries[i].mode, allKeepAwakeModes()[i]);
        }
    }

    void folderTitleUsesLastComponent_data()
    {
        QTest::addColumn<std::optional<QString>>("root");
        QTest::addColumn<QString>("title");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("Open Video Folder");
        // An optional that holds an empty string is not the same as no value, but both must give
        // the plain title.
        QTest::newRow("empty") << std::optional<QString>(QString())
                               << QStringLiteral("Open Video Folder");
        QTest::newRow("nested") << std::optional<QString>(QStringLiteral("/srv/a b/Films"))
                                << QStringLiteral("Open Video Folder (Films)");
        // Cutting after the last slash would leave an empty name here; "/srv/Films/" has to give
        // "Films".
        QTest::newRow("trailing slash") << std::optional<QString>(QStringLiteral("/srv/Films/"))
                                        << QStringLiteral("Open Video Folder (Films)");
        QTest::newRow("relative") << std::optional<QString>(QStringLiteral("Films"))
                                  << QStringLiteral("Open Video Folder (Films)");
    }

    void folderTitleUsesLastComponent()
    {
        QFETCH(std::optional<QString>, root);
        QFETCH(QString, title);
        // folderName stays unset, so the name in the title can only come from the path.
        MenuModel::State state;
        state.mediaRoot = root;
        QCOMPARE(MenuModel::folderTitle(state), title);
    }
};

// Runs with a QCoreApplication and so needs no display, which holds as long as the model uses no
// widgets.
QTEST_GUILESS_MAIN(TestMenuModel)
#include "tst_MenuModel.moc"
