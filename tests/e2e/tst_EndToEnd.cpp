#include "app/AppDelegate.h"
#include "app/AppProcess.h"
#include "app/MenuView.h"
#include "e2e/HttpClient.h"
#include "e2e/ShownWidgets.h"
#include "e2e/VideoLibrary.h"
#include "screens/HomeView.h"
#include "shell/AppWindow.h"
#include "shell/LocalWindows.h"
#include "windows/LocalPageDelegate.h"
#include "windows/ShellTestSupport.h"
#include "windows/StudioWebView.h"
#include "windows/WebTestSupport.h"
#include "windows/WebViewTestMain.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QJsonArray>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QUrlQuery>
#include <csignal>

using namespace telvane;
using namespace telvane::test;

namespace {

// No port preference is stored in these tests, so the application is expected to arrive at this
// number by itself.
constexpr int port = 3000;

// The link the player page makes for a file, as the browser's URLSearchParams encodes it.
QString playerLink(const QString& path)
{
    // Spaces are left out of the percent encoding and turned into "+" afterwards; a real plus in a
    // name is "%2B" by then, so the two cannot be confused. "News/Evening Bulletin.mp4" gives
    // "/player?file=News%2FEvening+Bulletin.mp4".
    return QStringLiteral("/player?file=") +
           QString::fromLatin1(QUrl::toPercentEncoding(path, " ").replace(' ', '+'));
}

// Reading from an offset keeps lines of earlier runs in the same log from being taken for this
// run's. A log that cannot be opened gives empty text, so callers that poll simply try again.
QString logSince(const QString& file, qint64 offset)
{
    QFile log(file);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(offset))
        return {};
    return QString::fromUtf8(log.readAll());
}

// The token the application gave the server it started (its child `node`), as the child's
// environment holds it.
QByteArray serverTokenOf(qint64 appPid)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString& entry : entries) {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid …": the fields after the name's closing parenthesis.
        const QByteArray line = stat.readAll();
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.value(1).toLongLong() != appPid)
            continue;
        QFile environ(QStringLiteral("/proc/%1/environ").arg(entry));
        if (!environ.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& variable : environ.readAll().split('\0'))
            if (variable.startsWith("TL_APP_TOKEN="))
                return variable.mid(int(sizeof("TL_APP_TOKEN=")) - 1);
    }
    return {};
}

} // namespace

// The application as built, run by the user with a folder of videos: it puts the bundled media
// server on the air on port 3000, the server answers for that folder, and quitting takes the
// server down with it.
class TestEndToEnd : public QObject
{
    Q_OBJECT

    QString m_folder;
    // Made in initTestCase() and read by checkServedLibrary(), both for the file paths and for
    // whether durations can be checked.
    std::unique_ptr<VideoLibrary> m_library;
    // The composition root of the in-process case lives as long as the main window may.
    std::unique_ptr<AppDelegate> m_delegate;
    // Declared after m_delegate and so destroyed before it, because the menu is built on the
    // delegate's settings and server.
    std::unique_ptr<MenuView> m_menu;
    RecordingWorkspace m_workspace;

    // Reads the file on disk rather than a settings object, so it also sees what a separate
    // application process has written. A file that cannot be read gives an empty array.
    QByteArray storedPreferences() const
    {
        QFile preferences(qEnvironmentVariable("XDG_CONFIG_HOME") +
                          QStringLiteral("/Telvane/Telvane Server.conf"));
        return preferences.open(QIODevice::ReadOnly) ? preferences.readAll() : QByteArray();
    }

    // The started application inherits XDG_STATE_HOME from this test, so both sides mean the same
    // file.
    QString logFile() const
    {
        return qEnvironmentVariable("XDG_STATE_HOME") +
               QStringLiteral("/Telvane Server/server.log");
    }

    // What the server says about the folder, checked against the files themselves.
    // `token`: the application's, which its own requests carry.
    void checkServedLibrary(const QByteArray& token)
    {
        HttpClient client(port);
        // Without the application's token, a program on this machine is one of the network's.
        QCOMPARE(client.get(QStringLiteral("/api/setup")).status, 403);
        const QList<QPair<QByteArray, QByteArray>> asApp{{"X-Telvane-Token", token}};
        const HttpClient::Answer setup = client.get(QStringLiteral("/api/setup"), asApp);
        QCOMPARE(setup.status, 200);
        qInfo().noquote() << "api/setup:" << setup.body;
        const QJsonObject library = setup.json().value(QStringLiteral("library")).toObject();
        QCOMPARE(library.value(QStringLiteral("total")).toInt(), 3);
        QCOMPARE(library.value(QStringLiteral("root")).toString(), m_folder);
        QCOMPARE(library.value(QStringLiteral("online")).toBool(), true);
        QCOMPARE(setup.json().value("convert").toObject().value("active").toInt(-1), 0);
        const QJsonArray channels = setup.json().value(QStringLiteral("channels")).toArray();
        QCOMPARE(channels.size(), 2);
        QCOMPARE(channels.at(0).toObject().value("name").toString(), QStringLiteral("Cartoons"));
        QCOMPARE(channels.at(0).toObject().value("videos").toInt(), 2);
        QCOMPARE(channels.at(1).toObject().value("name").toString(), QStringLiteral("News"));
        QCOMPARE(channels.at(1).toObject().value("videos").toInt(), 1);
        // Real clips are measured with the bundled ffprobe, not given a nominal length.
        if (m_library->encoded() &&
            setup.json().value("services").toObject().value("ffprobe").toBool()) {
            QVERIFY(qAbs(channels.at(0).toObject().value("duration").toDouble() - 5) < 0.6);
            QVERIFY(qAbs(channels.at(1).toObject().value("duration").toDouble() - 4) < 0.6);
        }

        const HttpClient::Answer listing = client.get(QStringLiteral("/api/library"), asApp);
        QCOMPARE(listing.status, 200);
        const QJsonArray videos = listing.json().value(QStringLiteral("videos")).toArray();
        QCOMPARE(videos.size(), 3);
        QStringList paths;
        for (const QJsonValue& value : videos) {
            const QJsonObject video = value.toObject();
            const QString path = video.value(QStringLiteral("path")).toString();
            paths << path;
            QFile file(m_library->filePath(path));
            QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(path));
            const QByteArray bytes = file.readAll();
            QCOMPARE(video.value(QStringLiteral("size")).toInteger(), bytes.size());

            const HttpClient::Answer range = client.get(
                video.value(QStringLiteral("url")).toString(), {{"Range", "bytes=10-99"}});
            QCOMPARE(range.status, 206);
            QCOMPARE(range.headers.value("content-range"),
                     QByteArray("bytes 10-99/") + QByteArray::number(bytes.size()));
            QCOMPARE(range.body.size(), 90);
            QVERIFY2(range.body == bytes.mid(10, 90), qPrintable(path));
            qInfo().noquote() << "range bytes=10-99 of" << video.value("url").toString() << "->"
                              << range.status << range.headers.value("content-range")
                              << range.body.size() << "bytes, equal to the file's 10..99";
        }
        QStringList expected;
        for (const VideoLibrary::Clip& clip : VideoLibrary::clips())
            expected << clip.path;
        paths.sort();
        expected.sort();
        QCOMPARE(paths, expected);

        const HttpClient::Answer player = client.get(QStringLiteral("/player"));
        QCOMPARE(player.status, 200);
        const QString page = QString::fromUtf8(player.body);
        QCOMPARE(page.count(QStringLiteral("href=\"/player?file=")), 3);
        for (const QString& path : expected) {
            const QString link = QStringLiteral("<a href=\"%1\">%2</a>")
                                     .arg(playerLink(path), QFileInfo(path).fileName());
            QVERIFY2(page.contains(link), qPrintable(link));
        }
    }

private slots:
    void initTestCase()
    {
        if (qEnvironmentVariableIsEmpty("TELVANE_TEST_NETNS"))
            QSKIP("Port 3000 is only certain to be free in a private network namespace, which "
                  "needs root and unshare -n");
        // The home screen made here counts in English's plural forms, as the executable does.
        QCOMPARE(installCatalogues(), QStringLiteral("en"));
        m_folder = QDir::homePath() + QStringLiteral("/Videos");
        m_library = std::make_unique<VideoLibrary>(m_folder);
        QVERIFY2(m_library->ok(), "the video fixture could not be made");
        storePreference(QStringLiteral("tl_mediaRoot"), m_folder);
        QVERIFY(QFile::exists(qEnvironmentVariable("XDG_CONFIG_HOME") +
                              QStringLiteral("/Telvane/Telvane Server.conf")));
        // An own key: the start goes straight to the server, with no AI token to fetch first.
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
    }

    void builtApplicationServesTheFolder()
    {
        HttpClient client(port);
        QVERIFY(!client.listening());
        const qint64 logStart = QFileInfo(logFile()).size();
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(TELVANE_APP_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
        auto stopApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished();
            }
        });

        // The log line the supervisor writes as it puts the server on the air.
        QVERIFY2(waitUntil(
                     [&] {
                         return logSince(logFile(), logStart)
                             .contains(QStringLiteral("── server is up at"));
                     },
                     30000),
                 qPrintable(logSince(logFile(), logStart)));
        QVERIFY(client.listening());
        // No tray here: the main window is the way in, and it is open.
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 10000));

        const QByteArray token = serverTokenOf(app.processId());
        QVERIFY(!token.isEmpty());
        checkServedLibrary(token);
        if (QTest::currentTestFailed())
            return;

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        // The application ends only after its server: nothing answers the moment it is gone.
        QVERIFY(!client.listening());
    }

    // The built application driven from outside over AT-SPI, by its controls' accessible names:
    // the home page on the air with the address and the folder's statistics, Stop Server, and
    // Remove with its confirmation, which leaves no folder in the preferences.
    void builtApplicationHomePageStopsAndRemovesTheFolder()
    {
        // The same interpreter runs this probe and the robot, so an import that works here also
        // works in the script.
        const QString python = QStringLiteral("/usr/bin/python3");
        if (QProcess::execute(python, {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) !=
            0)
            QSKIP("python3-pyatspi is not installed (scripts/install-deps --tests)");
        // The accessibility bus of this test's session; the application's bridge finds it there.
        QProcess accessibility;
        accessibility.start(QStringLiteral("/usr/libexec/at-spi-bus-launcher"),
                            {QStringLiteral("--launch-immediately")});
        QVERIFY(accessibility.waitForStarted());
        // Asks the launcher to end and kills it if it has not done so after 3 s. Guards run in
        // reverse order of declaration, so the application started further down is gone before its
        // accessibility bus is.
        auto stopAccessibility = qScopeGuard([&accessibility] {
            accessibility.terminate();
            if (!accessibility.waitForFinished(3000))
                accessibility.kill();
        });
        // A started process is not yet a reachable service, so the application is launched only
        // once the bus name is registered.
        QVERIFY(waitUntil([] {
            return QDBusConnection::sessionBus().interface()->isServiceRegistered(
                QStringLiteral("org.a11y.Bus"));
        }));

        const qint64 logStart = QFileInfo(logFile()).size();
        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without this, Qt offers its controls over AT-SPI only when an assistive technology has
        // been announced as active.
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        app.setProcessEnvironment(environment);
        app.start(QStringLiteral(TELVANE_APP_EXECUTABLE), {});
        QVERIFY(app.waitForStarted());
        auto stopApp = qScopeGuard([&app] {
            if (app.state() != QProcess::NotRunning) {
                app.kill();
                app.waitForFinished();
            }
        });
        const QString upAt = QStringLiteral("── server is up at ");
        QVERIFY(waitUntil([&] { return logSince(logFile(), logStart).contains(upAt); }, 30000));
        const QString log = logSince(logFile(), logStart);
        // Takes what follows the marker up to the end of that line; section() also works when the
        // line is the last one and has no newline yet.
        const QString lanURL =
            log.mid(log.indexOf(upAt) + upAt.size()).section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(lanURL.startsWith(QStringLiteral("http://")), qPrintable(lanURL));

        QProcess robot;
        robot.setProcessChannelMode(QProcess::ForwardedChannels);
        // The robot is told the address and the statistics text to look for, and its exit code is
        // the verdict. The text has to agree with VideoLibrary::clips(): three clips in two
        // channel folders.
        robot.start(python, {QStringLiteral(TELVANE_SOURCE_DIR "/tests/e2e/home-robot.py"), lanURL,
                             QStringLiteral("3 videos · 2 channels")});
        QVERIFY(robot.waitForStarted());
        QVERIFY(robot.waitForFinished(150000));
        QCOMPARE(robot.exitCode(), 0);

        // Polled, because another process writes the file. The "=" ends the key, so a longer key
        // with the same beginning does not match.
        QVERIFY2(waitUntil([this] { return !storedPreferences().contains("tl_mediaRoot="); }),
                 storedPreferences().constData());
        // Checked while the application still runs, so the server is down because it was stopped
        // and not because its parent has ended.
        QVERIFY(!HttpClient(port).listening());

        ::kill(pid_t(app.processId()), SIGTERM);
        QVERIFY(app.waitForFinished(20000));
        QCOMPARE(app.exitCode(), 0);
        // The steps after this one start from the folder again.
        storePreference(QStringLiteral("tl_mediaRoot"), m_folder);
    }

    void menuShowsOnTheAirAndTheWindowOpensTheStudio()
    {
        const QString resources = QStringLiteral(TELVANE_BUILD_RESOURCEDIR);
        m_delegate =
            std::make_unique<AppDelegate>(SettingsPlatform{}, [resources](AppSettings& settings) {
                ServerPlatform platform;
                platform.resourceDir = resources;
                return std::make_unique<ServerManager>(settings, platform);
            });
        AppSettings& settings = m_delegate->settings();
        QCOMPARE(settings.mediaRoot(), std::optional<QString>(m_folder));
        settings.setAnthropicKey(QStringLiteral("sk-test"));
        m_menu = std::make_unique<MenuView>(settings, m_delegate->server(), &m_workspace,
                                            [this] { m_delegate->applicationWillTerminate(); });
        AppWindow::shared().setOpener(&m_workspace);
        AppWindow::shared().setApplicationMenu(m_menu->menu());
        m_delegate->setWindowOpener([this](const WindowRequest& request) {
            LocalWindows::show(request, m_delegate->settings(), m_delegate->server());
        });
        m_delegate->applicationWillFinishLaunching({QStringLiteral("telvane-server")});
        m_delegate->applicationDidFinishLaunching(false);

        const QString onAir = QStringLiteral("On the air — ") + m_folder;
        QMenu* menu = m_menu->menu();
        QVERIFY2(waitUntil([&] { return menu->actions().first()->text() == onAir; }, 30000),
                 qPrintable(menu->actions().first()->text()));
        QCOMPARE(m_menu->items().first().kind, MenuItem::Kind::text);
        QCOMPARE(m_menu->items().first().text, onAir);
        QVERIFY(!menu->actions().first()->isEnabled());

        // The home page's button leads to the folder's studio, the server's page in the window.
        QWidget* window = AppWindow::shared().window();
        QVERIFY(window && window->isVisible());
        AppRouter::shared().setPage(AppRouter::Page::home());
        QPushButton* open = nullptr;
        QVERIFY(waitUntil([&] {
            for (QPushButton* button : window->findChildren<QPushButton*>())
                if (button->text() == QStringLiteral("Open") && button->isVisible() &&
                    button->isEnabled())
                    open = button;
            return open != nullptr;
        }));
        QTest::mouseClick(open, Qt::LeftButton);
        StudioWebView* studio = nullptr;
        QVERIFY(waitUntil([&] { return (studio = window->findChild<StudioWebView*>()); }));
        QCOMPARE(studio->url().path(), QStringLiteral("/studio"));
        QCOMPARE(QUrlQuery(studio->url()).queryItemValue(QStringLiteral("source")),
                 QStringLiteral("local"));
        QVERIFY(waitForPage(asWebView(studio->webView()), QStringLiteral("Telvane Studio")));
        QWebEnginePage* page = asWebView(studio->webView())->page();
        QCOMPARE(runScript(page, "document.querySelectorAll('a[href^=\"/player?file=\"]').length")
                     .toInt(),
                 3);
        QVERIFY(
            runScript(page, "document.body.innerText.includes('3 videos · 2 channels')").toBool());

        // The window as the user sees it, for the documentation.
        window->resize(1000, 790);
        QTest::qWait(1000);
        runCommand(QStringLiteral("import"),
                   {QStringLiteral("-window"), QString::number(window->winId()),
                    QStringLiteral(TELVANE_E2E_OUTPUT_DIR "/studio-window.png")});
    }

    // The home page of the same application: on the air with the address and the folder's
    // statistics from the bundled server; stopping clears the statistics; removing the folder
    // asks first and leaves the page with no source and no folder in the preferences.
    void homePageFollowsTheServerAndRemovesTheFolder()
    {
        // Needs the delegate of the case before; when this case is run alone by name, it stops
        // here.
        QVERIFY(m_delegate);
        QWidget* window = AppWindow::shared().window();
        QVERIFY(window);
        AppRouter::shared().setPage(AppRouter::Page::home());
        HomeView* home = nullptr;
        QVERIFY(waitUntil(
            [&] { return (home = window->findChild<HomeView*>()) && home->isVisible(); }));
        const QString lanURL = m_delegate->server().lanURL();
        QVERIFY(lanURL.startsWith(QStringLiteral("http://")));
        QVERIFY(waitUntil([&] { return shownLabel(home, QStringLiteral("On the air")); }, 30000));
        QVERIFY(shownLabel(home, lanURL));
        // shownLabel() compares the whole text, so the leading separator of this label has to be
        // given, unlike in the studio's text above.
        QVERIFY2(
            waitUntil([&] { return shownLabel(home, QStringLiteral("· 3 videos · 2 channels")); },
                      10000),
            "the folder's statistics did not arrive");
        window->resize(900, 700);
        QTest::qWait(300);
        window->grab().save(QStringLiteral(TELVANE_E2E_OUTPUT_DIR "/home-window.png"));

        shownButton(home, QStringLiteral("Stop Server"))->click();
        QVERIFY(waitUntil([&] { return shownLabel(home, QStringLiteral("Stopped")); }, 15000));
        // The short limit means that the statistics have to go with the server and not at some
        // much later refresh.
        QVERIFY(waitUntil(
            [&] { return !shownLabel(home, QStringLiteral("· 3 videos · 2 channels")); }, 2000));
        QVERIFY(!HttpClient(port).listening());

        // The click has to return while the question is still open. A box run with exec() would
        // hold the test here, and the search below would not be reached.
        shownButton(home, QStringLiteral("Remove"))->click();
        QMessageBox* box = nullptr;
        QVERIFY(
            waitUntil([&] { return (box = home->findChild<QMessageBox*>()) && box->isVisible(); }));
        QCOMPARE(box->text(), QStringLiteral("Remove this source?"));
        // The confirming button has the same text as the one on the page, so it is looked for
        // among the box's own buttons.
        for (QAbstractButton* button : box->buttons())
            if (button->text() == QStringLiteral("Remove"))
                button->click();
        QVERIFY(waitUntil([&] {
            return shownLabel(home, QStringLiteral("Not on the air: add a source to start"));
        }));
        // With no folder left the page has to offer choosing one and must not offer a start, which
        // would have nothing to serve.
        QVERIFY(shownButton(home, QStringLiteral("Choose Local Folder")));
        QVERIFY(!shownButton(home, QStringLiteral("Start Server")));
        // Read once, without polling: the setting changes in this very process, so it must be on
        // disk by the time the page shows the removal.
        QVERIFY2(!storedPreferences().contains("tl_mediaRoot="), storedPreferences().constData());
        // The folder itself is untouched.
        QCOMPARE(QDir(m_folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 2);
    }

    void quitFromTheMenuStopsTheServer()
    {
        QVERIFY(m_menu);
        QMenu* menu = m_menu->menu();
        // Quit from the menu: the server has stopped by the time the application would end.
        QAction* quit = nullptr;
        // Found by its text and not by its position, so entries can be added or moved without
        // breaking the case.
        for (QAction* action : menu->actions())
            if (action->text() == QStringLiteral("Quit Telvane Server"))
                quit = action;
        QVERIFY(quit);
        quit->trigger();
        // Asked straight after trigger(), because quitting must not return while the port still
        // answers. The status is polled, since it may follow only once the event loop has run.
        QVERIFY(!HttpClient(port).listening());
        QVERIFY(waitUntil(
            [this] { return m_delegate->server().status() == ServerManager::Status::stopped(); }));
    }
};

int main(int argc, char** argv)
{
    // Both names are set before anything reads or stores settings: together they form the
    // "Telvane/Telvane Server.conf" that the helpers above expect.
    QCoreApplication::setOrganizationName(QStringLiteral("Telvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvane Server"));
    return runWebViewTest<TestEndToEnd>(argc, argv);
}

#include "tst_EndToEnd.moc"
