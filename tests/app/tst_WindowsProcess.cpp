#include "app/AppProcess.h"
#include "app/StatusNotifierHost.h"
#include "support/KeyringDaemon.h"
#include "support/LockedKeyring.h"
#include "windows/ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

using namespace telvane::test;

namespace {

// The processes `parent` started that still run.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(parent);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks + QLatin1Char('/') + task + QStringLiteral("/children"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : file.readAll().split(' '))
            if (!pid.trimmed().isEmpty())
                children << pid.trimmed().toLongLong();
    }
    return children;
}

bool isAlive(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    // The state follows the parenthesised name: a zombie has ended.
    const QByteArray line = stat.readAll();
    return line.mid(line.lastIndexOf(')') + 2, 1) != "Z";
}

// The windows process the tray process `tray` runs, or 0.
qint64 windowsProcessOf(qint64 tray)
{
    for (qint64 child : childrenOf(tray)) {
        QFile file(QStringLiteral("/proc/%1/cmdline").arg(child));
        if (file.open(QIODevice::ReadOnly) && file.readAll().split('\0').contains("--windows") &&
            isAlive(child))
            return child;
    }
    return 0;
}

// The libraries of the web engine and of OpenGL that `pid` has mapped: the engine's and Qt's
// OpenGL modules, and the drivers an OpenGL context loads. QtGui itself links the GL dispatch
// libraries, which hold no driver and are mapped by every Qt program, the tray reference too.
QStringList heavyLibraries(qint64 pid)
{
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return {QStringLiteral("(no maps)")};
    static const QRegularExpression heavy(QStringLiteral(
        "libQt6(WebEngine|OpenGL|Quick)|_dri\\.so|libGLX_mesa|libEGL_mesa|libgallium"));
    QStringList found;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QString path = QString::fromLocal8Bit(line.mid(line.indexOf('/')));
        if (line.contains('/') && heavy.match(path).hasMatch() && !found.contains(path))
            found << path;
    }
    return found;
}

// The process that owns the X window `id`, as the window manager reads it.
qint64 ownerOfWindow(const QString& id)
{
    QByteArray output;
    runCommand(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_WM_PID")},
               &output);
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("= (\\d+)")).match(QString::fromLatin1(output));
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

// Where the window with `id` is on the screen, and its size, as the X server has it.
QRect windowFrame(const QString& id)
{
    QByteArray info;
    runCommand(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}, &info);
    const auto field = [&info](const char* name) {
        const QRegularExpression line(QStringLiteral("%1:\\s+(-?\\d+)").arg(QLatin1String(name)));
        return line.match(QString::fromLatin1(info)).captured(1).toInt();
    };
    return {field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"),
            field("Height")};
}

// Closes the window named `title` as a user does, with the window manager's Alt+F4.
void closeWindow(const QString& title)
{
    for (const QString& id : mappedWindowIds(title))
        runCommand(QStringLiteral("xdotool"),
                   {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                    QStringLiteral("key"), QStringLiteral("--clearmodifiers"),
                    QStringLiteral("alt+F4")});
}

QString dataFile(const QString& name)
{
    return QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) +
           QStringLiteral("/Telvane Server/data/") + name;
}

} // namespace

// The windows live in a process of their own, which the tray starts for them and which ends
// after them, so that the tray, which runs all day, never holds the web engine or OpenGL. With
// the real executable, a StatusNotifier host whose menu the test clicks as a panel does, and
// openbox on the X server.
class TestWindowsProcess : public QObject
{
    Q_OBJECT

    QTemporaryDir m_videos;

private slots:
    void initTestCase()
    {
        QDir().mkpath(m_videos.path() + QStringLiteral("/Movies"));
        storePreference(QStringLiteral("tl_port"), freePort());
        storePreference(QStringLiteral("tl_mediaRoot"),
                        m_videos.path() + QStringLiteral("/Movies"));
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
        // The windows process stays a short while after its last window, not a minute.
        qputenv("TELVANE_WINDOWS_IDLE_MS", "1500");
    }

    void windowsComeAndGoWithAProcessOfTheirOwn()
    {
        auto watcher = startWatcher();
        QVERIFY(watcher);
        InstalledApp app;
        // The login item's launch with a folder: in the tray, no window.
        auto tray = app.launch({QStringLiteral("--autostart")});
        const qint64 trayPid = tray->processId();
        const QString service = registeredItem(*watcher);
        QVERIFY(!service.isEmpty());
        QVERIFY(waitUntil(
            [&] {
                return toolTipText(itemProperties(service).value(QStringLiteral("ToolTip")))
                    .contains("On the air");
            },
            15000));
        QTest::qWait(300);
        QCOMPARE(windowsProcessOf(trayPid), 0);

        // A page window from the menu: the page loads in the windows process, with the token.
        QVERIFY(waitUntil([&] { return clickMenuEntry(service, QStringLiteral("Open Player…")); },
                          5000));
        QVERIFY(
            waitUntil([] { return mappedWindows(QStringLiteral("Telvane Player")) == 1; }, 10000));
        QVERIFY(waitUntil([] { return QFile::exists(dataFile("fixture-player.shown")); }, 15000));
        QFile requests(dataFile(QStringLiteral("fixture-requests.log")));
        QVERIFY(requests.open(QIODevice::ReadOnly));
        QVERIFY2(requests.readAll().contains(" /player app\n"), "the page went without the token");
        const qint64 windows = windowsProcessOf(trayPid);
        QVERIFY(windows != 0);
        QCOMPARE(ownerOfWindow(mappedWindowIds(QStringLiteral("Telvane Player")).constFirst()),
                 windows);
        // The engine is in the windows process, and none of it in the tray's.
        QVERIFY2(heavyLibraries(windows).join(' ').contains("libQt6WebEngineCore"),
                 qPrintable(heavyLibraries(windows).join(' ')));
        QVERIFY2(heavyLibraries(trayPid).isEmpty(), qPrintable(heavyLibraries(trayPid).join(' ')));

        // A later launch asks for the main window: the running windows process shows it.
        QCOMPARE(app.launchAndWait(), 0);
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 10000));
        QCOMPARE(ownerOfWindow(mappedWindowIds(QStringLiteral("Telvane")).constFirst()), windows);
        QCOMPARE(windowsProcessOf(trayPid), windows);
        // Moved and resized by the user, it opens there again from a later process.
        const QString mainId = mappedWindowIds(QStringLiteral("Telvane")).constFirst();
        runCommand(QStringLiteral("xdotool"), {QStringLiteral("windowsize"), mainId,
                                               QStringLiteral("700"), QStringLiteral("560")});
        runCommand(QStringLiteral("xdotool"), {QStringLiteral("windowmove"), mainId,
                                               QStringLiteral("130"), QStringLiteral("90")});
        QVERIFY(waitUntil([&] { return windowFrame(mainId).size() == QSize(700, 560); }, 5000));
        QTest::qWait(300);
        const QRect frame = windowFrame(mainId);

        // Once both windows are closed, the process goes after its idle time; the tray stays,
        // as light as before.
        closeWindow(QStringLiteral("Telvane Player"));
        closeWindow(QStringLiteral("Telvane"));
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 0; }, 5000));
        QTest::qWait(500);
        QVERIFY2(isAlive(windows), "the windows process left before its idle time");
        QVERIFY(waitUntil([&] { return !isAlive(windows); }, 10000));
        QCOMPARE(tray->state(), QProcess::Running);
        QVERIFY2(heavyLibraries(trayPid).isEmpty(), qPrintable(heavyLibraries(trayPid).join(' ')));

        // The next window starts another.
        QVERIFY(
            waitUntil([&] { return clickMenuEntry(service, QStringLiteral("Settings…")); }, 5000));
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 10000));
        const qint64 again = windowsProcessOf(trayPid);
        QVERIFY(again != 0 && again != windows);
        QTest::qWait(300);
        QCOMPARE(windowFrame(mappedWindowIds(QStringLiteral("Telvane")).constFirst()), frame);

        // Quit from the menu ends both, the windows process at once.
        QVERIFY(waitUntil(
            [&] { return clickMenuEntry(service, QStringLiteral("Quit Telvane Server")); }, 5000));
        QVERIFY(tray->waitForFinished(15000));
        QCOMPARE(tray->exitCode(), 0);
        QVERIFY(waitUntil([&] { return !isAlive(again); }, 5000));
    }

    void theWindowsSpeakTheTraysLanguage()
    {
        auto watcher = startWatcher();
        QVERIFY(watcher);
        InstalledApp app;
        QFile::remove(dataFile(QStringLiteral("fixture-languages.log")));
        qputenv("LANGUAGE", "de");
        auto tray = app.launch({QStringLiteral("--autostart")});
        qunsetenv("LANGUAGE");
        const QString service = registeredItem(*watcher);
        QVERIFY(!service.isEmpty());
        // The tray's menu entry and the window it opens, in German alike; the entry is there once
        // the server is on the air.
        const QString admin = QStringLiteral("Telvane-Verwaltung");
        QVERIFY(waitUntil(
            [&] {
                clickMenuEntry(service, QStringLiteral("Vollständige Verwaltung öffnen…"));
                return mappedWindows(admin) == 1;
            },
            20000));
        QCOMPARE(ownerOfWindow(mappedWindowIds(admin).constFirst()),
                 windowsProcessOf(tray->processId()));
        // And the server's pages it shows are asked for in German first, whatever the locale.
        QByteArrayList pages;
        QVERIFY(waitUntil(
            [&] {
                pages.clear();
                QFile languages(dataFile(QStringLiteral("fixture-languages.log")));
                if (languages.open(QIODevice::ReadOnly)) {
                    for (const QByteArray& line : languages.readAll().split('\n')) {
                        if (!line.isEmpty() && !line.startsWith("/api/"))
                            pages << line;
                    }
                }
                return !pages.isEmpty();
            },
            10000));
        for (const QByteArray& page : pages)
            QVERIFY2(page.endsWith(" de, en;q=0.5"), page.constData());
        tray->terminate();
        QVERIFY(tray->waitForFinished(15000));
    }

    void quitFromAWindowQuitsTheApplication()
    {
        InstalledApp app;
        // A user's launch: the main window opens at once, in the windows process.
        auto tray = app.launch();
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 15000));
        const qint64 windows = windowsProcessOf(tray->processId());
        QVERIFY(windows != 0);
        const QString id = mappedWindowIds(QStringLiteral("Telvane")).constFirst();
        QCOMPARE(runCommand(QStringLiteral("xdotool"),
                            {QStringLiteral("windowactivate"), QStringLiteral("--sync"), id,
                             QStringLiteral("key"), QStringLiteral("ctrl+q")}),
                 0);
        QVERIFY(tray->waitForFinished(15000));
        QCOMPARE(tray->exitCode(), 0);
        QVERIFY(waitUntil([&] { return !isAlive(windows); }, 5000));
        // The server was stopped on the way out, as by the tray's own Quit.
        QVERIFY(QFile::exists(dataFile(QStringLiteral("fixture-server.stopped"))));
    }

    // With the keyring locked at login, a launch that opens the window at once asks the user
    // to unlock it once: the tray's first read does, the windows process's reads never do.
    void aLockedKeyringIsUnlockedOnceForBothProcesses()
    {
        QVERIFY(lockDefaultCollection());
        UnlockWatch watch;
        QVERIFY(watch.start());
        InstalledApp app;
        auto tray = app.launch();
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 15000));
        const qint64 windows = windowsProcessOf(tray->processId());
        QVERIFY(windows != 0);
        QVERIFY(waitUntil([&] { return watch.unlocks() >= 1; }, 10000));
        // Both processes' first reads are over well before this: each is bounded at 2 s.
        QTest::qWait(3000);
        QCOMPARE(watch.unlocks(), 1);
        tray->terminate();
        QVERIFY(tray->waitForFinished(15000));
        QVERIFY(KeyringDaemon::startAgain());
    }

    void aWindowsProcessWhoseTrayIsGoneEnds()
    {
        InstalledApp app;
        auto tray = app.launch();
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 15000));
        const qint64 windows = windowsProcessOf(tray->processId());
        QVERIFY(windows != 0);
        tray->kill();
        QVERIFY(tray->waitForFinished(5000));
        QVERIFY(waitUntil([&] { return !isAlive(windows); }, 5000));
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 0; }, 5000));
    }
};

QTEST_GUILESS_MAIN(TestWindowsProcess)
#include "tst_WindowsProcess.moc"
