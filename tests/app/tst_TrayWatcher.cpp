/*
 * Runs the installed application as a process of its own and meets it as a desktop would: over
 * D-Bus as a StatusNotifier host, or as an XEmbed tray. Preferences, the secret and the
 * environment are put in place before the launch. Whether the tray is there before or after it
 * decides if the application starts hidden behind its icon or with a window. The tests then poll
 * the item's properties, its menu and the mapped windows, since the other process answers in its
 * own time. They end by terminating the application and expecting exit code 0.
 */
#include "app/AppProcess.h"
#include "app/StatusNotifierHost.h"
#include "support/DBusMock.h"
#include "windows/ShellTestSupport.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QMap>
#include <QProcess>
#include <QTest>
#include <csignal>

using namespace telvane::test;

namespace {

// Whether the compositor offers window activation: weston 10 does not, GNOME's mutter does.
bool offersActivation(const QString& protocol)
{
    // Reads the Wayland debug log, where the compositor's announcement of an interface carries its
    // name in quotes.
    return protocol.contains(QStringLiteral(R"("xdg_activation_v1")"));
}

} // namespace

// The tray icon on a desktop whose tray is a StatusNotifier host rather than an XEmbed panel.
class TestTrayWatcher : public QObject
{
    Q_OBJECT

private slots:
    // In the desktop's language: the menu, the tool tip and a failure status, all in German when
    // LANGUAGE asks for it, in English without it.
    void trayIconRegistersWithTheWatcher_data()
    {
        QTest::addColumn<QByteArray>("language");
        // The test waits for the first label and then expects the last in the same reading, so a
        // row needs at least one label and the order here need not be the menu's.
        QTest::addColumn<QStringList>("menu");
        QTest::addColumn<QString>("onAir");
        QTest::addColumn<QString>("crashed");
        QTest::newRow("English") << QByteArray()
                                 << QStringList{"Quit Telvane Server", "Start at Login"}
                                 << "On the air"
                                 << "Server stopped unexpectedly";
        QTest::newRow("LANGUAGE=de")
            << QByteArray("de")
            << QStringList{"Telvane Server beenden", "Bei der Anmeldung starten"} << "Auf Sendung"
            << "Der Server wurde unerwartet beendet";
    }

    // Follows one launch through its whole life: registration, properties, menu, on air, server
    // killed, quit. The order matters, as later steps use the service name and the pixels read
    // earlier.
    void trayIconRegistersWithTheWatcher()
    {
        QFETCH(QByteArray, language);
        QFETCH(QStringList, menu);
        QFETCH(QString, onAir);
        QFETCH(QString, crashed);
        // Set ahead of the launch, because a process gets its environment when it starts.
        const ScopedEnv desktopLanguage("LANGUAGE", language);
        // The server's data of an earlier launch would keep the folder of that launch.
        QDir(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Telvane Server"))
            .removeRecursively();
        // Qt looks for the watcher once, when the application first asks for a tray.
        auto watcher = startWatcher();
        QVERIFY(watcher);
        QTemporaryDir videos;
        QDir().mkpath(videos.path() + QStringLiteral("/Movies"));
        // A free port keeps the server clear of whatever else listens on this machine.
        storePreference(QStringLiteral("tl_port"), freePort());
        storePreference(QStringLiteral("tl_mediaRoot"), videos.path() + QStringLiteral("/Movies"));
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
        InstalledApp app;
        // The tray finds the state icons by name where the package installs them.
        const QString statusIcons =
            app.prefix() + QStringLiteral("/share/icons/hicolor/scalable/status");
        // QFile::copy does not create folders, so the target has to exist before the loop.
        QDir().mkpath(statusIcons);
        for (const QFileInfo& icon :
             QDir(QStringLiteral(TELVANE_SOURCE_DIR "/resources/icons/status"))
                 .entryInfoList({"*.svg"}))
            QVERIFY(QFile::copy(icon.filePath(), statusIcons + QLatin1Char('/') + icon.fileName()));
        // The prefix comes first because these folders are searched in order; /usr/share stays for
        // the rest of the system's data.
        qputenv("XDG_DATA_DIRS",
                (app.prefix() + QStringLiteral("/share:/usr/share")).toLocal8Bit());
        // The login item's launch with a folder: the tray holds the menu, no window opens.
        auto process = app.launch({QStringLiteral("--autostart")});

        // Registration comes some time after the launch, so the watcher's recorded calls are
        // polled for up to 15 seconds.
        QVERIFY(waitUntil(
            [&] {
                return !watcher->callsOf(kWatcherPath, QStringLiteral("RegisterStatusNotifierItem"))
                            .isEmpty();
            },
            15000));
        const QList<QVariantList> registrations =
            watcher->callsOf(kWatcherPath, QStringLiteral("RegisterStatusNotifierItem"));
        // One icon, one registration: a second call would put the icon in the panel twice.
        QCOMPARE(registrations.size(), 1);
        const QString service = registrations.first().value(0).toString();
        QDBusConnectionInterface* bus = QDBusConnection::sessionBus().interface();
        // The name must be on the bus now and belong to the process launched above, not to some
        // other item of the session.
        QVERIFY2(bus->isServiceRegistered(service).value(), qPrintable(service));
        QCOMPARE(qint64(bus->servicePid(service).value()), process->processId());

        const QVariantMap item = itemProperties(service);
        QVERIFY2(!item.isEmpty(), "the item does not answer on /StatusNotifierItem");
        QCOMPARE(item.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        const QList<Pixmap> icons = pixmaps(item.value(QStringLiteral("IconPixmap")));
        QVERIFY(!icons.isEmpty());
        for (const Pixmap& icon : icons) {
            QVERIFY(icon.width > 0 && icon.height > 0);
            // Four bytes a pixel: a 22 by 22 icon carries 1936 bytes. A host that trusts width and
            // height would misread any other length.
            QCOMPARE(icon.data.size(), qsizetype(icon.width) * icon.height * 4);
            QVERIFY2(hasVisiblePixel(icon), "the tray icon is blank");
        }

        // An empty path or the bare root would mean that the item exports no menu.
        const QString menuPath = item.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY(!menuPath.isEmpty() && menuPath != QStringLiteral("/"));
        QStringList labels;
        QVERIFY(waitUntil(
            [&] {
                // Kept outside the lambda, so the check for the last label sees the very list in
                // which the first was found.
                labels = menuLabels(service, menuPath);
                return labels.contains(menu.first());
            },
            5000));
        QVERIFY2(labels.contains(menu.last()), qPrintable(labels.join('|')));

        // Gives a window that opens late the time to show up; counting at once could find none
        // merely because it was too early.
        QTest::qWait(500);
        QCOMPARE(mappedWindows(QStringLiteral("Telvane")), 0);

        // The icon and its tool tip follow the station: on the air, then a crash.
        QVariantMap now;
        QVERIFY(waitUntil(
            [&] {
                // The matching snapshot stays in now, and the checks of tool tip, icon name and
                // pixels below all read that one answer.
                now = itemProperties(service);
                return toolTipText(now.value(QStringLiteral("ToolTip"))).contains(onAir);
            },
            15000));
        QVERIFY2(toolTipText(now.value(QStringLiteral("ToolTip"))).contains("Telvane Server"),
                 qPrintable(toolTipText(now.value(QStringLiteral("ToolTip")))));
        QCOMPARE(now.value(QStringLiteral("IconName")).toString(),
                 QStringLiteral("telvane-tray-on-air-symbolic"));
        // Kept for after the crash: a host that draws the pixmaps rather than looking up the name
        // has to see the change as well.
        const QByteArray onAirPixels =
            pixmaps(now.value(QStringLiteral("IconPixmap"))).value(0).data;

        QFile pidFile(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                      QStringLiteral("/Telvane Server/data/fixture-server.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        // SIGKILL cannot be caught, so the server ends without any shutdown of its own and the
        // application has to notice. A result of 0 shows that the process was there to be killed.
        QVERIFY(::kill(pid_t(pidFile.readAll().trimmed().toLongLong()), SIGKILL) == 0);
        QVERIFY(waitUntil(
            [&] {
                now = itemProperties(service);
                return toolTipText(now.value(QStringLiteral("ToolTip"))).contains(crashed);
            },
            10000));
        // A failed server is shown as the off shape with the attention mark.
        QCOMPARE(now.value(QStringLiteral("IconName")).toString(),
                 QStringLiteral("telvane-tray-off-attention-symbolic"));
        QVERIFY(pixmaps(now.value(QStringLiteral("IconPixmap"))).value(0).data != onAirPixels);

        // terminate() sends SIGTERM here; exit code 0 means that the application took it as a
        // request to quit and ended in order.
        process->terminate();
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 0);
    }

    void aTrayThatComesAfterTheApplicationIsUsed_data()
    {
        QTest::addColumn<bool>("statusNotifier");
        QTest::newRow("StatusNotifier watcher") << true;
        QTest::newRow("XEmbed tray") << false;
    }

    // The order is turned round: the application starts with no tray, and one appears while it
    // runs. Both kinds of tray must lead to the same result, the window leaving the taskbar.
    void aTrayThatComesAfterTheApplicationIsUsed()
    {
        QFETCH(bool, statusNotifier);
        QTemporaryDir videos;
        QDir().mkpath(videos.path() + QStringLiteral("/Movies"));
        storePreference(QStringLiteral("tl_port"), freePort());
        storePreference(QStringLiteral("tl_mediaRoot"), videos.path() + QStringLiteral("/Movies"));
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
        InstalledApp app;
        // A login launch before the panel: no tray yet, so the window opens and shows in the
        // taskbar.
        auto process = app.launch({QStringLiteral("--autostart")});
        // The window's id is kept, since the last check is about this same window changing and not
        // about a new one.
        QStringList ids;
        QVERIFY(waitUntil(
            [&ids] {
                ids = mappedWindowIds(QStringLiteral("Telvane"));
                return ids.size() == 1;
            },
            15000));
        // Lets the window settle, so that a taskbar hint set shortly after mapping would still be
        // caught.
        QTest::qWait(500);
        QVERIFY(!skipsTaskbar(ids.first()));

        // Declared outside the branches so that the tray stays until the end of the test; inside
        // them it would be gone again at the closing brace.
        std::unique_ptr<DBusMock> watcher;
        std::unique_ptr<Tray> tray;
        if (statusNotifier) {
            watcher = startWatcher();
            QVERIFY(watcher);
            const QString service = registeredItem(*watcher);
            QVERIFY2(!service.isEmpty(), "the icon never registered with the later watcher");
            // Compares process ids, as the service name alone does not tell whose icon it is.
            QCOMPARE(qint64(QDBusConnection::sessionBus().interface()->servicePid(service).value()),
                     process->processId());
        } else {
            tray = std::make_unique<Tray>();
            QVERIFY(tray->ready());
        }
        // From then on the tray holds the menu, and the taskbar setting (off) is in force.
        QVERIFY(waitUntil([&ids] { return skipsTaskbar(ids.first()); }, 10000));

        process->terminate();
        QVERIFY(process->waitForFinished(15000));
        QCOMPARE(process->exitCode(), 0);
    }

    // Ends the application while a page window is still open and searches its output for
    // complaints about the order in which the web engine is taken down.
    void quitWithWebViewsOpenEndsWithoutEngineWarnings()
    {
        // The watcher comes before the launch here, so the application finds a tray from the
        // start.
        auto watcher = startWatcher();
        QVERIFY(watcher);
        QTemporaryDir videos;
        QDir().mkpath(videos.path() + QStringLiteral("/Movies"));
        storePreference(QStringLiteral("tl_port"), freePort());
        storePreference(QStringLiteral("tl_mediaRoot"), videos.path() + QStringLiteral("/Movies"));
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
        InstalledApp app;
        QProcess process;
        // Warnings go to standard error; merged, they arrive in the output read at the end.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(app.executable(), {QStringLiteral("--autostart")});
        QVERIFY(process.waitForStarted());

        const QString service = registeredItem(*watcher);
        QVERIFY(!service.isEmpty());
        const QString menuPath =
            itemProperties(service).value(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
        QVERIFY(waitUntil(
            [&] {
                return toolTipText(itemProperties(service).value(QStringLiteral("ToolTip")))
                    .contains("On the air");
            },
            15000));
        // Both kinds of web view: a page window from the menu, and the main window's studio.
        QMap<QString, int> ids;
        QVERIFY(waitUntil(
            [&] {
                // Cleared on each try, so that an id left from an earlier reading of the menu is
                // not clicked.
                ids.clear();
                menuLabels(service, menuPath, &ids);
                return ids.contains(QStringLiteral("Open Player…"));
            },
            5000));
        QDBusMessage click = QDBusMessage::createMethodCall(
            service, menuPath, QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
        // The arguments of a dbusmenu event are the entry's id, the event's name, a variant and an
        // unsigned timestamp. The types count on D-Bus: a plain 0 at the end would be sent as a
        // signed integer.
        click.setArguments({ids.value(QStringLiteral("Open Player…")), QStringLiteral("clicked"),
                            QVariant::fromValue(QDBusVariant(0)), 0u});
        QCOMPARE(QDBusConnection::sessionBus().call(click, QDBus::Block, 5000).type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY(
            waitUntil([] { return mappedWindows(QStringLiteral("Telvane Player")) == 1; }, 10000));
        // The page has loaded in the window, its scripts run, as a user would see it.
        QFile shown(QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
                    QStringLiteral("/Telvane Server/data/fixture-player.shown"));
        QVERIFY(waitUntil([&] { return shown.exists(); }, 15000));
        QVERIFY(shown.open(QIODevice::ReadOnly));
        // A mapped window could still be empty, so the page itself has to report that it is
        // visible.
        QCOMPARE(shown.readAll(), QByteArray("Player visible"));

        process.terminate();
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitCode(), 0);
        // Read after the process has ended, when what it wrote during shutdown is there too.
        const QString output = QString::fromLocal8Bit(process.readAll());
        // Qt WebEngine prints this warning when a profile is released before the pages that use
        // it.
        QVERIFY2(!output.contains(QStringLiteral("Release of profile")), qPrintable(output));
        QVERIFY2(!output.contains(QStringLiteral("WebEnginePage still not deleted")),
                 qPrintable(output));
    }

    // Run in a Wayland session (see CMakeLists.txt): a left click on the icon shows the main
    // window instead of a menu the compositor would place anywhere, and the launch's activation
    // token is spent on no later window nor handed to the server.
    void aLeftClickOnWaylandShowsTheMainWindow()
    {
        // The checks below read the client's Wayland protocol log, which another platform would
        // not write.
        if (!qEnvironmentVariable("QT_QPA_PLATFORM").startsWith(QLatin1String("wayland")))
            QSKIP("for a Wayland session");
        auto watcher = startWatcher();
        QVERIFY(watcher);
        QTemporaryDir videos;
        QDir().mkpath(videos.path() + QStringLiteral("/Movies"));
        storePreference(QStringLiteral("tl_port"), freePort());
        storePreference(QStringLiteral("tl_mediaRoot"), videos.path() + QStringLiteral("/Movies"));
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
        InstalledApp app;
        QProcess process;
        // WAYLAND_DEBUG writes to standard error, so the channels are merged to have the log in
        // one stream.
        process.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The protocol log shows each window the compositor is asked for.
        environment.insert(QStringLiteral("WAYLAND_DEBUG"), QStringLiteral("client"));
        // A recognisable value, so that its use would show anywhere in the log or in the server's
        // environment.
        environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QStringLiteral("launch-token"));
        process.setProcessEnvironment(environment);
        // The login item's launch with a folder: no window at start.
        process.start(app.executable(), {QStringLiteral("--autostart")});
        QVERIFY(process.waitForStarted());
        QByteArray output;
        // readAll() hands out only what is new, so it is added to output and the whole log
        // returned. Counts are therefore totals since the launch: a second window would make 2,
        // not 1 again.
        const auto protocol = [&] {
            output += process.readAll();
            return QString::fromLatin1(output);
        };
        // The arrow marks requests sent by the client, and the object number may vary. Menus are
        // popups with a request of their own and do not count here.
        const QRegularExpression newToplevel(
            QStringLiteral(R"(-> xdg_surface@\d+\.get_toplevel\()"));

        const QString service = registeredItem(*watcher);
        QVERIFY(!service.isEmpty());
        QVERIFY(waitUntil(
            [&] {
                return toolTipText(itemProperties(service).value(QStringLiteral("ToolTip")))
                    .contains("On the air");
            },
            15000));
        QCOMPARE(protocol().count(newToplevel), 0);
        // The server got none of the desktop's launch token.
        QByteArray serverEnvironment;
        // pgrep -P keeps to the children of this application, and tr turns the zero bytes between
        // the entries of /proc/<pid>/environ into line breaks.
        QVERIFY(runCommand(QStringLiteral("sh"),
                           {QStringLiteral("-c"),
                            QStringLiteral("for p in $(pgrep -P %1 -f server/server.js); do "
                                           "tr '\\0' '\\n' </proc/$p/environ; done")
                                .arg(process.processId())},
                           &serverEnvironment) == 0);
        // Makes sure that an environment was read at all; with empty output the next check would
        // pass without proving anything.
        QVERIFY(serverEnvironment.contains("TELVANE_") || serverEnvironment.contains("HOME="));
        QVERIFY(!serverEnvironment.contains("XDG_ACTIVATION_TOKEN"));

        // Activate is what a host calls on a left click, with the click's position as its two
        // arguments.
        QDBusMessage click = QDBusMessage::createMethodCall(
            service, QStringLiteral("/StatusNotifierItem"), kItem, QStringLiteral("Activate"));
        click.setArguments({0, 0});
        QCOMPARE(QDBusConnection::sessionBus().call(click, QDBus::Block, 5000).type(),
                 QDBusMessage::ReplyMessage);
        QVERIFY2(waitUntil([&] { return protocol().count(newToplevel) == 1; }, 10000),
                 qPrintable(protocol().right(3000)));
        // The closing quote makes the match exact, so a window titled "Telvane Player" would not
        // do.
        QVERIFY(waitUntil([&] { return protocol().contains(R"(set_title("Telvane"))"); }, 5000));

        // A later launch hands its token over, and the window is activated with it, once.
        QProcess later;
        QProcessEnvironment laterEnvironment = QProcessEnvironment::systemEnvironment();
        laterEnvironment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"),
                                QStringLiteral("later-token"));
        later.setProcessEnvironment(laterEnvironment);
        later.start(app.executable());
        // This launch has to end by itself with exit code 0, as the first one is still running and
        // takes over.
        QVERIFY(later.waitForFinished(10000));
        QCOMPARE(later.exitCode(), 0);
        // Set for GNOME's compositor, which must offer it.
        if (qEnvironmentVariableIsSet("TELVANE_TEST_ACTIVATION"))
            QVERIFY(offersActivation(protocol()));
        // Without the interface there is no request to look for, so other compositors skip this
        // part.
        if (offersActivation(protocol())) {
            QVERIFY2(waitUntil(
                         [&] {
                             // The pattern stops before the surface, whose number is not known.
                             // Exactly one match means that the token was not spent twice.
                             return protocol().count(
                                        QStringLiteral(R"(.activate("later-token", )")) == 1;
                         },
                         10000),
                     qPrintable(protocol().right(3000)));
        }
        // Searches the whole log so far, covering the start, the click and the later launch.
        QVERIFY(!protocol().contains(QStringLiteral("launch-token")));
        // Activated with it, the shown window is hidden by the next left click.
        if (qEnvironmentVariableIsSet("TELVANE_TEST_ACTIVATION")) {
            const QRegularExpression toplevelGone(
                QStringLiteral(R"(-> xdg_toplevel@\d+\.destroy\()"));
            // The click must come after the application has learned that its window is active,
            // otherwise it might show the window again instead of hiding it.
            QTest::qWait(500);
            QCOMPARE(QDBusConnection::sessionBus().call(click, QDBus::Block, 5000).type(),
                     QDBusMessage::ReplyMessage);
            QVERIFY2(waitUntil([&] { return protocol().count(toplevelGone) == 1; }, 10000),
                     qPrintable(protocol().right(3000)));
        }

        process.terminate();
        QVERIFY(process.waitForFinished(15000));
        QCOMPARE(process.exitCode(), 0);
    }
};

// The windows belong to the launched application, so a QCoreApplication is enough for the tests
// themselves.
QTEST_GUILESS_MAIN(TestTrayWatcher)
#include "tst_TrayWatcher.moc"
