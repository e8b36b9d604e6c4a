#include "app/AppProcess.h"
#include "platform/FileSecretStore.h"
#include "support/DBusMock.h"
#include "windows/ShellTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTest>
#include <csignal>
#include <sys/stat.h>

using namespace telvane::test;

// The application as the user and the session start it: one instance, reopen, the login item's
// launch, and an orderly quit on SIGTERM and SIGINT.
class TestLifecycle : public QObject
{
    Q_OBJECT

    QString m_folder;
    QTemporaryDir m_videos;

    QString dataFile(const QString& name) const
    {
        return qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Telvane Server/data/") +
               name;
    }

    // What the app wrote about its server, for the message of a failed wait.
    static QString serverLog()
    {
        QFile log(qEnvironmentVariable("XDG_STATE_HOME") +
                  QStringLiteral("/Telvane Server/server.log"));
        return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll().right(2000))
                                             : QStringLiteral("(no server log)");
    }

    void useVideoFolder(bool set)
    {
        storePreference(QStringLiteral("tl_mediaRoot"), set ? QVariant(m_folder) : QVariant());
        QFile::remove(dataFile(QStringLiteral("local/config.json")));
    }

    // The environment of the server the app started, from the fixture's pid file; empty
    // until the file is written in full and the process is there.
    QByteArrayList serverEnvironment() const
    {
        QFile pid(dataFile(QStringLiteral("fixture-server.pid")));
        if (!pid.open(QIODevice::ReadOnly))
            return {};
        const QString number = QString::fromLatin1(pid.readAll()).trimmed();
        QFile environ(QStringLiteral("/proc/%1/environ").arg(number));
        if (number.isEmpty() || !environ.open(QIODevice::ReadOnly))
            return {};
        return environ.readAll().split('\0');
    }

    static void stop(QProcess& process)
    {
        process.terminate();
        if (!process.waitForFinished(15000))
            process.kill();
        process.waitForFinished();
    }

private slots:
    void initTestCase()
    {
        m_folder = m_videos.path() + QStringLiteral("/Movies");
        QDir().mkpath(m_folder);
        storePreference(QStringLiteral("tl_port"), freePort());
        // An own key: a start provisions no built-in AI token.
        storeSecret(QStringLiteral("tl_anthropicKey"), "sk-test");
    }

    void secondLaunchReopensAndExits()
    {
        Tray tray;
        QVERIFY(tray.ready());
        useVideoFolder(true);
        InstalledApp app;
        // Started by the login item with a folder: on the air, in the tray, no window.
        auto first = app.launch({QStringLiteral("--autostart")});
        QVERIFY(waitUntil([this] { return QFile::exists(dataFile("fixture-server.pid")); }, 15000));
        QTest::qWait(1000);
        QCOMPARE(mappedWindows(QStringLiteral("Telvane")), 0);
        // The application runs in the installed program's own process, whose path its login
        // item's command and its resource folder (the fixture server above) are taken from.
        QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(first->processId())).symLinkTarget(),
                 QFileInfo(app.executable()).canonicalFilePath());

        // A login-item launch while it runs just ends.
        QCOMPARE(app.launchAndWait({QStringLiteral("--autostart")}), 0);
        QTest::qWait(500);
        QCOMPARE(mappedWindows(QStringLiteral("Telvane")), 0);

        // The user opens it again: the running one shows its window, the new one ends.
        QCOMPARE(app.launchAndWait(), 0);
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 10000));
        QCOMPARE(app.launchAndWait(), 0);
        QTest::qWait(500);
        QCOMPARE(mappedWindows(QStringLiteral("Telvane")), 1);
        QCOMPARE(first->state(), QProcess::Running);
        stop(*first);
        QCOMPARE(first->exitCode(), 0);
        QFile::remove(dataFile(QStringLiteral("fixture-server.pid")));
        QFile::remove(dataFile(QStringLiteral("fixture-server.stopped")));
    }

    void withoutTrayTheWindowOpensAtLaunch()
    {
        // The login item's launch with a folder shows no window where a tray holds the menu;
        // without one, the window is the only way in.
        useVideoFolder(true);
        InstalledApp app;
        auto process = app.launch({QStringLiteral("--autostart")});
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 15000));
        QVERIFY(hasWindowIcon(mappedWindowIds(QStringLiteral("Telvane")).constFirst()));
        stop(*process);
        QCOMPARE(process->exitCode(), 0);
        QFile::remove(dataFile(QStringLiteral("fixture-server.pid")));
        QFile::remove(dataFile(QStringLiteral("fixture-server.stopped")));
    }

    void firstWindowOfARunFollowsTheTaskbarPolicy_data()
    {
        QTest::addColumn<bool>("withTray");
        QTest::addColumn<bool>("showInDock");
        QTest::addColumn<bool>("skipsTheTaskbar");
        QTest::newRow("tray, setting off") << true << false << true;
        QTest::newRow("tray, setting on") << true << true << false;
        // Without a tray the window is the only trace of the application.
        QTest::newRow("no tray, setting off") << false << false << false;
    }

    void firstWindowOfARunFollowsTheTaskbarPolicy()
    {
        QFETCH(bool, withTray);
        QFETCH(bool, showInDock);
        QFETCH(bool, skipsTheTaskbar);
        std::unique_ptr<Tray> tray;
        if (withTray) {
            tray = std::make_unique<Tray>();
            QVERIFY(tray->ready());
        }
        useVideoFolder(true);
        storePreference(QStringLiteral("tl_showInDock"), showInDock);
        InstalledApp app;
        // A user's launch: the window opens at once, in a process of its own.
        auto process = app.launch();
        QStringList ids;
        QVERIFY(waitUntil(
            [&ids] {
                ids = mappedWindowIds(QStringLiteral("Telvane"));
                return ids.size() == 1;
            },
            15000));
        // Read until it holds: on a busy machine the tray's announcement may reach the
        // application a moment after its window. A first window left unmarked stays unmarked.
        const QString id = ids.first();
        QVERIFY2(waitUntil([&] { return skipsTaskbar(id) == skipsTheTaskbar; }, 5000),
                 skipsTheTaskbar ? "the window shows in the taskbar"
                                 : "the window skips the taskbar");
        stop(*process);
        QCOMPARE(process->exitCode(), 0);
        storePreference(QStringLiteral("tl_showInDock"), QVariant());
        QFile::remove(dataFile(QStringLiteral("fixture-server.pid")));
        QFile::remove(dataFile(QStringLiteral("fixture-server.stopped")));
    }

    void anUnreadablePreferenceFileGivesTheDefaultsAndANotice_data()
    {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("FIFO") << true;
        QTest::newRow("20 MB value") << false;
    }
    void anUnreadablePreferenceFileGivesTheDefaultsAndANotice()
    {
        QFETCH(bool, fifo);
        useVideoFolder(false);
        const QString file = qEnvironmentVariable("XDG_CONFIG_HOME") +
                             QStringLiteral("/Telvane/Telvane Server.conf");
        const QString saved = file + QStringLiteral(".saved");
        QFile::remove(saved);
        QVERIFY(QFile::rename(file, saved));
        if (fifo) {
            QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0600), 0);
        } else {
            QFile huge(file);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            huge.write("[General]\ntl_big=" + QByteArray(20 * 1024 * 1024, 'x') + "\n");
        }
        auto daemon =
            DBusMock::startTemplate(DBusMock::Bus::Session, QStringLiteral("notification_daemon"),
                                    QStringLiteral("org.freedesktop.Notifications"));
        QVERIFY(daemon);

        InstalledApp app;
        auto process = app.launch();
        QVERIFY(waitUntil([] { return mappedWindows(QStringLiteral("Telvane")) == 1; }, 15000));
        const QString path = QStringLiteral("/org/freedesktop/Notifications");
        QVERIFY(
            waitUntil([&] { return !daemon->callsOf(path, QStringLiteral("Notify")).isEmpty(); }));
        const QVariantList notice = daemon->callsOf(path, QStringLiteral("Notify")).constFirst();
        QCOMPARE(notice.value(3).toString(),
                 QStringLiteral("Telvane Server started with its default settings"));
        QVERIFY(notice.value(4).toString().startsWith(
            QStringLiteral("Its settings file couldn't be read: ")));

        QElapsedTimer timer;
        timer.start();
        process->terminate();
        QVERIFY(process->waitForFinished(10000));
        QVERIFY(timer.elapsed() < 10000);
        QCOMPARE(process->exitCode(), 0);

        // The file was kept aside; the others of this test go on with the settings they made.
        const QFileInfo info(file);
        const QStringList kept = info.dir().entryList(
            {info.fileName() + QStringLiteral(".unreadable-*")}, QDir::AllEntries | QDir::System);
        QCOMPARE(kept.size(), 1);
        QVERIFY(QFile::remove(info.dir().filePath(kept.constFirst())));
        QFile::remove(file);
        QVERIFY(QFile::rename(saved, file));
    }

    void quitSignalStopsTheServerFirst_data()
    {
        QTest::addColumn<int>("signalNumber");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void quitSignalStopsTheServerFirst()
    {
        QFETCH(int, signalNumber);
        useVideoFolder(true);
        InstalledApp app;
        auto process = app.launch();
        const QString pidFile = dataFile(QStringLiteral("fixture-server.pid"));
        const QString stoppedFile = dataFile(QStringLiteral("fixture-server.stopped"));
        QVERIFY2(waitUntil([&] { return QFile::exists(pidFile); }, 15000), qPrintable(serverLog()));
        QTest::qWait(500);

        QElapsedTimer timer;
        timer.start();
        ::kill(pid_t(process->processId()), signalNumber);
        QVERIFY(process->waitForFinished(15000));
        // The fixture takes a second to stop and leaves its marker: the app waited for it.
        QVERIFY2(QFile::exists(stoppedFile), "the app ended before its server had stopped");
        QVERIFY(timer.elapsed() >= 900);
        QCOMPARE(process->exitStatus(), QProcess::NormalExit);
        QCOMPARE(process->exitCode(), 0);
        QFile::remove(pidFile);
        QFile::remove(stoppedFile);
    }

    // Secrets moved to the station's file leave the keyring without them: the tray reads the
    // file as the service does, and the server gets its viewer password.
    void aSecretsFileIsTheTraysStoreToo()
    {
        useVideoFolder(true);
        telvane::FileSecretStore file;
        QVERIFY(file.save(QStringLiteral("tl_viewerPassword"), QStringLiteral("door")));
        QVERIFY(file.save(QStringLiteral("tl_anthropicKey"), QStringLiteral("sk-test")));
        InstalledApp app;
        auto process = app.launch();
        const QString pidFile = dataFile(QStringLiteral("fixture-server.pid"));
        QVERIFY2(waitUntil([&] { return !serverEnvironment().isEmpty(); }, 15000),
                 qPrintable(serverLog()));
        QVERIFY(serverEnvironment().contains("VIEWER_PASSWORD=door"));
        stop(*process);
        QVERIFY(QFile::remove(file.path()));
        QFile::remove(pidFile);
        QFile::remove(dataFile(QStringLiteral("fixture-server.stopped")));
    }

    // A secret set from the command line reaches the tray that supervises: its Reload reads the
    // secrets again, so the restarted server has the new viewer password.
    void aSecretSetFromTheCommandLineReachesTheTraysServer()
    {
        useVideoFolder(true);
        storeSecret(QStringLiteral("tl_viewerPassword"), "door");
        InstalledApp app;
        auto process = app.launch();
        const QString pidFile = dataFile(QStringLiteral("fixture-server.pid"));
        QVERIFY2(
            waitUntil([&] { return serverEnvironment().contains("VIEWER_PASSWORD=door"); }, 15000),
            qPrintable(serverLog()));

        // A running server is restarted with the new secret.
        QVERIFY(
            waitUntil([&] { return app.launchAndWait({QStringLiteral("status")}) == 0; }, 15000));
        QProcess set;
        set.start(app.executable(), {QStringLiteral("set"), QStringLiteral("viewer-password")});
        QVERIFY(set.waitForStarted());
        set.write("window\n");
        set.closeWriteChannel();
        QVERIFY(set.waitForFinished(60000));
        const QByteArray said = set.readAllStandardOutput() + set.readAllStandardError();
        QVERIFY2(set.exitCode() == 0, said.constData());
        QVERIFY2(said.contains("The server is running again"), said.constData());
        QVERIFY2(waitUntil([&] { return serverEnvironment().contains("VIEWER_PASSWORD=window"); },
                           15000),
                 qPrintable(serverLog()));

        // Moved to the station's file while the tray runs, the secrets are the tray's still: the
        // keyring it started with holds none of them now, and a reload must not take that for
        // "no viewer password" and serve the library open.
        QCOMPARE(app.launchAndWait({QStringLiteral("move-secrets"), QStringLiteral("to-file")}), 0);
        QCOMPARE(app.launchAndWait(
                     {QStringLiteral("set"), QStringLiteral("keep-awake"), QStringLiteral("off")}),
                 0);
        // The reload reads the secrets without waiting: the restart after it still has the ones
        // read before, a later one those the reload found.
        QCOMPARE(app.launchAndWait({QStringLiteral("restart")}), 0);
        // The command returns once the restarted server answers.
        QVERIFY(waitUntil([&] { return !serverEnvironment().isEmpty(); }, 15000));
        QVERIFY2(serverEnvironment().contains("VIEWER_PASSWORD=window"),
                 "the server was restarted without its viewer password");
        QCOMPARE(app.launchAndWait({QStringLiteral("move-secrets"), QStringLiteral("to-keyring")}),
                 0);
        stop(*process);
        storeSecret(QStringLiteral("tl_viewerPassword"), "");
        QFile::remove(pidFile);
        QFile::remove(dataFile(QStringLiteral("fixture-server.stopped")));
    }

    // With no service running the application supervises the station on the session bus: the
    // command line reaches it, and a service started meanwhile leaves the station to it.
    void withoutAServiceTheApplicationIsTheStation()
    {
        useVideoFolder(false);
        InstalledApp app;
        auto process = app.launch();
        const auto command = [&](const QStringList& arguments, QByteArray* out = nullptr) {
            QProcess run;
            run.start(app.executable(), arguments);
            if (!run.waitForFinished(20000))
                return -1;
            if (out)
                *out = run.readAllStandardOutput() + run.readAllStandardError();
            return run.exitCode();
        };
        QByteArray out;
        QVERIFY2(waitUntil([&] { return command({QStringLiteral("status")}, &out) == 3; }, 15000),
                 out.constData());
        QVERIFY2(out.startsWith("Status: stopped\n"), out.constData());
        QCOMPARE(command({QStringLiteral("--service")}, &out), 75);
        QVERIFY2(out.contains("already runs this station"), out.constData());
        stop(*process);
        QCOMPARE(command({QStringLiteral("status")}), 4);
    }
};

QTEST_GUILESS_MAIN(TestLifecycle)
#include "tst_Lifecycle.moc"
