// The line between the tray and its windows process, both ends real: the tray's WindowsProcess
// runs this program again with --windows, which then plays the windows process on a
// WindowsChannel, answering as it is told by the requests' page paths.
#include "app/WindowsChannel.h"
#include "app/WindowsProcess.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <csignal>
#include <cstring>

using namespace telvane;
using namespace telvane::test;

namespace {

// The windows process played: it notes every request in $TELVANE_TEST_NOTES, shows nothing,
// and does what a page window's path says: "shown" and "active" as the main window's state,
// "idle" (idle since the request before this one), "idlenow" (idle since this one), "quit",
// "saved" (settings saved here), "start" (Start pressed with nobody supervising).
int playWindowsProcess(int argc, char* argv[])
{
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    WindowsChannel channel;
    QFile notes(qEnvironmentVariable("TELVANE_TEST_NOTES"));
    notes.open(QIODevice::Append);
    const auto note = [&notes](const QString& line) {
        notes.write(line.toUtf8() + '\n');
        notes.flush();
    };
    QObject::connect(&channel, &WindowsChannel::requested, [&](const WindowRequest& request) {
        note(QStringLiteral("request %1 %2 %3")
                 .arg(int(request.kind))
                 .arg(request.path, request.activationToken));
        if (request.kind == WindowRequest::Kind::hideMainWindow)
            channel.sendMainWindow(QStringLiteral("hidden"));
        else if (request.path == QLatin1String("shown") || request.path == QLatin1String("active"))
            channel.sendMainWindow(request.path);
        else if (request.path == QLatin1String("idle"))
            channel.sendIdle(channel.lastRequest() - 1);
        else if (request.path == QLatin1String("idlenow"))
            channel.sendIdle(channel.lastRequest());
        else if (request.path == QLatin1String("quit"))
            channel.sendQuit();
        else if (request.path == QLatin1String("saved"))
            channel.sendSettingsChanged();
        else if (request.path == QLatin1String("start"))
            channel.sendStart();
    });
    QObject::connect(&channel, &WindowsChannel::trayPresenceChanged,
                     [&](bool present) { note(QStringLiteral("tray %1").arg(present)); });
    QObject::connect(&channel, &WindowsChannel::settingsChanged,
                     [&] { note(QStringLiteral("settings")); });
    QObject::connect(&channel, &WindowsChannel::closed, [&] {
        note(QStringLiteral("closed"));
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

} // namespace

class TestWindowsLine : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString notesPath() const { return m_dir.filePath(QStringLiteral("notes")); }
    QStringList notes() const
    {
        QFile file(notesPath());
        file.open(QIODevice::ReadOnly);
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }
    static WindowRequest page(const QString& path) { return WindowRequest::pageWindow(path); }

private slots:
    void init()
    {
        QFile::remove(notesPath());
        qputenv("TELVANE_TEST_NOTES", QFile::encodeName(notesPath()));
    }

    void requestsAndNewsGoBothWays()
    {
        WindowsProcess windows(QCoreApplication::applicationFilePath());
        QSignalSpy quit(&windows, &WindowsProcess::quitRequested);
        QSignalSpy saved(&windows, &WindowsProcess::settingsChanged);
        QSignalSpy start(&windows, &WindowsProcess::startRequested);
        windows.setTrayPresent(false);
        QVERIFY(!windows.isRunning());
        // Written before the process runs: they wait in its pipe, in order.
        windows.request(WindowRequest::mainWindow(std::nullopt, QStringLiteral("token-1")));
        windows.request(page(QStringLiteral("shown")));
        QVERIFY(windows.isRunning());
        QVERIFY(
            waitUntil([&] { return windows.mainWindow() == WindowsProcess::MainWindow::shown; }));
        windows.request(page(QStringLiteral("active")));
        QVERIFY(
            waitUntil([&] { return windows.mainWindow() == WindowsProcess::MainWindow::active; }));
        windows.request(WindowRequest::hideMainWindow());
        QVERIFY(
            waitUntil([&] { return windows.mainWindow() == WindowsProcess::MainWindow::hidden; }));
        windows.setTrayPresent(true);
        windows.tellSettingsChanged();
        windows.request(page(QStringLiteral("saved")));
        QVERIFY(waitUntil([&] { return saved.size() == 1; }));
        windows.request(page(QStringLiteral("start")));
        QVERIFY(waitUntil([&] { return start.size() == 1; }));
        windows.request(page(QStringLiteral("quit")));
        QVERIFY(waitUntil([&] { return quit.size() == 1; }));

        const qint64 pid = windows.processId();
        windows.quit();
        QVERIFY(!windows.isRunning());
        QCOMPARE(notes(), (QStringList{"tray 0", "request 0  token-1", "request 1 shown ",
                                       "request 1 active ", "request 2  ", "tray 1", "settings",
                                       "request 1 saved ", "request 1 start ", "request 1 quit ",
                                       "closed"}));
        QVERIFY(pid > 0);
    }

    void idleEndsTheProcessOnlyAfterTheLastRequest()
    {
        WindowsProcess windows(QCoreApplication::applicationFilePath());
        // An idle report that crossed a later request: the process stays for that one.
        windows.request(page(QStringLiteral("one")));
        windows.request(page(QStringLiteral("idle")));
        QVERIFY(waitUntil([&] { return notes().size() == 3; }));
        QTest::qWait(300);
        QVERIFY(windows.isRunning());
        QVERIFY(!notes().contains(QStringLiteral("closed")));

        // Idle since the last request: it ends, and a request meanwhile starts another.
        const qint64 first = windows.processId();
        windows.request(page(QStringLiteral("idlenow")));
        QVERIFY(waitUntil([&] { return notes().contains(QStringLiteral("closed")); }));
        windows.request(page(QStringLiteral("after")));
        QVERIFY(windows.isRunning());
        QVERIFY(windows.processId() != first);
        QVERIFY(
            waitUntil([&] { return notes().constLast() == QStringLiteral("request 1 after "); }));
        windows.quit();
    }

    void aRequestNamesOnlyThePagesOfTheApplication_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("taken");
        QTest::newRow("a page") << "admin/upload" << true;
        QTest::newRow("out of the server") << "../secrets" << false;
        QTest::newRow("another address") << "//example.org/admin" << false;
        QTest::newRow("a query") << "admin?x=1" << false;
        QTest::newRow("empty") << "" << false;
    }

    void aRequestNamesOnlyThePagesOfTheApplication()
    {
        QFETCH(QString, path);
        QFETCH(bool, taken);
        const std::optional<WindowRequest> read =
            WindowRequest::fromJson(WindowRequest::pageWindow(path).toJson());
        QCOMPARE(read.has_value(), taken);
        const WindowRequest settings = WindowRequest::mainWindow(
            AppRouter::Page::sourcePage(QStringLiteral("local")), QStringLiteral("with a blank"));
        const std::optional<WindowRequest> back = WindowRequest::fromJson(settings.toJson());
        QVERIFY(back);
        QCOMPARE(back->page, settings.page);
        // A token that cannot be one is dropped, not handed to the compositor.
        QCOMPARE(back->activationToken, QString());
    }
};

int main(int argc, char* argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--windows") == 0)
        return playWindowsProcess(argc, argv);
    QCoreApplication application(argc, argv);
    TestWindowsLine test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_WindowsLine.moc"
