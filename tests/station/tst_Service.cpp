/*
 * Starts one real service process and checks it from outside: by command exit codes and output,
 * bus properties, HTTP answers, /proc and its standard error. Qt Test runs the slots in the order
 * they are declared, and they share that process, so order matters: the first checks need the bus
 * without a station, startsTheServerHeadless starts it, and the last test ends it. The port moves
 * along the way from 3000 to 3005 to 3006. Status changes reach propertiesChanged as bus signals
 * and gather in lists, which the tests poll while the event loop turns.
 */
#include "e2e/HttpClient.h"
#include "e2e/VideoLibrary.h"
#include "station/StationProcess.h"
#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTest>
#include <csignal>

using namespace telvane::test;

namespace {

// The port the station starts with. Later tests move the server to kPort + 5 and then kPort + 6,
// and what follows them counts on that.
constexpr int kPort = 3000;

} // namespace

// The station as `telvane-server --service` runs it: no display (run-isolated gives none), the
// real bundled server on a small library, driven over the private session bus and through the
// command line as a script on the box would.
class TestService : public QObject
{
    Q_OBJECT

private slots:
    // Sets the stage without starting the service, since the first test needs a bus with no
    // station on it.
    void initTestCase()
    {
        QVERIFY(qEnvironmentVariableIsEmpty("DISPLAY"));
        // A skip here skips the whole class, as the tests share this setup.
        if (!qEnvironmentVariableIsSet("TELVANE_TEST_NETNS"))
            QSKIP("needs a network namespace of its own for the server's port (run-netns, root)");
        m_library = std::make_unique<VideoLibrary>(QDir::homePath() + QStringLiteral("/Videos"));
        QVERIFY(m_library->ok());
        // Has to be on disk before startService: the service brings the server up by itself from
        // these preferences, with no command to tell it the folder or port.
        storeStationPreferences(m_library->root(), kPort);
        // Subscribed before the service exists, so that its first status changes are not missed.
        // The signature in SLOT is matched as text at run time, so it has to change together with
        // propertiesChanged.
        QDBusConnection::sessionBus().connect(
            kName, kPath, kProperties, QStringLiteral("PropertiesChanged"), this,
            SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

    void cleanupTestCase()
    {
        // The pointer is null when no test got as far as starting the service, and after the last
        // test the process has already ended. The kill is for a run that failed in between.
        if (m_service && m_service->state() != QProcess::NotRunning) {
            m_service->kill();
            m_service->waitForFinished();
        }
    }

    // Has to stay ahead of the test that starts the service. Exit code 4 means that no station is
    // on the bus, which differs from 3, a station whose server is stopped.
    void commandsWithoutAStationSayThereIsNone()
    {
        for (const QString& verb : {QStringLiteral("status"), QStringLiteral("stop")}) {
            const auto result = command({verb});
            QCOMPARE(result.status, 4);
            QCOMPARE(result.out, QString());
            QVERIFY2(result.error.contains(QStringLiteral("no Telvane Server runs")),
                     qPrintable(result.error));
        }
        // A surplus argument gives 2 even with no station there, so the usage error wins over the
        // missing station.
        QCOMPARE(command({QStringLiteral("status"), QStringLiteral("now")}).status, 2);
    }

    // The service comes up on its own with a video folder set, without QtGui or QtNetwork, and
    // answers.
    void startsTheServerHeadless()
    {
        startService();
        QVERIFY2(waitForStatus(QStringLiteral("running"), 60000), qPrintable(m_statuses.join(',')));
        QCOMPARE(HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status, 200);

        // The process was started as a shell, but the shell replaces itself by exec, so its
        // process id is now that of the service and these are the service's own mappings.
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_service->processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        // A library that has to be there: it shows that the list was really read, which gives the
        // two absences below their meaning.
        QVERIFY(mapped.contains("libQt6DBus"));
        QVERIFY2(!mapped.contains("libQt6Gui"), "the service loaded QtGui");
        // Its program is linked as needed: a call into QtNetwork would bring it back unnoticed.
        QVERIFY2(!mapped.contains("libQt6Network"), "the service loaded QtNetwork");

        const auto result = command({QStringLiteral("status")});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.startsWith(QStringLiteral("Status: running\n")),
                 qPrintable(result.out));
        // The newlines on both sides pin a whole line, so "Port: 30001" would not pass for 3000.
        QVERIFY(result.out.contains(QStringLiteral("\nPort: %1\n").arg(kPort)));
        QVERIFY(result.out.contains(
            QStringLiteral("\nVideo folder: %1 (online)\n").arg(m_library->root())));
        // The library's counts come from the running server once it has listed the folder.
        QVERIFY2(waitUntil(
                     [&] {
                         return command({QStringLiteral("status")})
                             .out.contains(QStringLiteral("\nLibrary: 3 videos in 2 channels\n"));
                     },
                     15000),
                 qPrintable(command({QStringLiteral("status")}).out));
        QCOMPARE(stationProperty(QStringLiteral("Port")).toUInt(), uint(kPort));
        QVERIFY(stationProperty(QStringLiteral("FolderOnline")).toBool());
        QVERIFY(stationProperty(QStringLiteral("LanURL"))
                    .toString()
                    .endsWith(QStringLiteral(".local:%1").arg(kPort)));
    }

    void stopAndStartFromTheCommandLine()
    {
        // Taken while the server runs, to show that there was a child to lose; after the stop the
        // same lookup has to give 0.
        const qint64 before = serverPid();
        QVERIFY(before > 0);
        auto result = command({QStringLiteral("stop")});
        QCOMPARE(result.status, 0);
        QCOMPARE(result.out, QStringLiteral("The server is stopped\n"));
        QCOMPARE(stationProperty(QStringLiteral("Status")).toString(), QStringLiteral("stopped"));
        // A status of 0 is what the client gives here when no server answers on the port.
        QCOMPARE(HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status, 0);
        QCOMPARE(serverPid(), 0);
        result = command({QStringLiteral("status")});
        QCOMPARE(result.status, 3);
        QVERIFY(result.out.startsWith(QStringLiteral("Status: stopped\n")));

        result = command({QStringLiteral("start")});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.startsWith(QStringLiteral("The server is running at http://")),
                 qPrintable(result.out + result.error));
        QCOMPARE(HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status, 200);

        // A restart has to bring a new process. A missing child would also differ from this id, so
        // the HTTP request after the restart shows that a server is really up.
        const qint64 running = serverPid();
        result = command({QStringLiteral("restart")});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.startsWith(QStringLiteral("The server is running again at http://")),
                 qPrintable(result.out + result.error));
        QVERIFY(serverPid() != running);
        QCOMPARE(HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status, 200);
    }

    // The log as a script reads it, and followed while the server is stopped and started.
    void logPrintsAndFollowsTheServerLog()
    {
        const auto printed = command({QStringLiteral("log")});
        QCOMPARE(printed.status, 0);
        QVERIFY2(printed.out.contains(QStringLiteral("] ── server is up at http://")),
                 qPrintable(printed.out));

        QProcess follower;
        follower.start(executable(), {QStringLiteral("log"), QStringLiteral("-f")});
        QVERIFY(follower.waitForStarted());
        QByteArray followed;
        // The follower first prints the log so far, and this waits until that part is through.
        // Sizes are compared in UTF-8 bytes because the pipe gives bytes: "──" is 2 characters in
        // a QString but 6 bytes here.
        QVERIFY(waitUntil(
            [&] {
                followed += follower.readAllStandardOutput();
                return followed.size() >= printed.out.toUtf8().size();
            },
            10000));
        QCOMPARE(command({QStringLiteral("stop")}).status, 0);
        QVERIFY2(waitUntil(
                     [&] {
                         // Looks only past the part already printed: the earlier stop and restart
                         // may have left the same exit line in the log, which would match before
                         // this stop was followed.
                         followed += follower.readAllStandardOutput();
                         return followed.mid(printed.out.toUtf8().size())
                             .contains("── server exited with code 0\n");
                     },
                     10000),
                 followed.right(500).constData());
        follower.kill();
        follower.waitForFinished();
        // The next test needs a running server to crash.
        QCOMPARE(command({QStringLiteral("start")}).status, 0);
    }

    // A crash of the media server is told on the bus and the server comes back by itself.
    void aCrashIsRestarted()
    {
        const qint64 crashed = serverPid();
        QVERIFY(crashed > 0);
        // The last status so far is "running"; left in the list, it would tell nothing about the
        // crash.
        m_statuses.clear();
        ::kill(pid_t(crashed), SIGKILL);
        // Only the newest status is looked at, so this relies on "failed" staying last for a
        // while, as it does during the pause of 2 s that the message announces.
        QVERIFY2(waitForStatus(QStringLiteral("failed"), 10000), qPrintable(m_statuses.join(',')));
        // With an empty list the index is -1, for which value() gives an empty string, so the
        // comparison fails instead of reading out of bounds.
        QCOMPARE(m_failures.value(m_failures.size() - 1),
                 QStringLiteral("Server stopped unexpectedly. Restarting in 2s…"));
        QVERIFY2(waitForStatus(QStringLiteral("running"), 30000), qPrintable(m_statuses.join(',')));
        // Signals of the start before may still have been on their way when the list was cleared.
        const QStringList sinceCrash = m_statuses.mid(m_statuses.indexOf(QStringLiteral("failed")));
        // For example, a late "running" followed by "failed", "starting", "running" is cut at
        // index 1, which leaves exactly the three expected. A further failure or start in between
        // would show up as an extra entry.
        QCOMPARE(sinceCrash, (QStringList{QStringLiteral("failed"), QStringLiteral("starting"),
                                          QStringLiteral("running")}));
        QVERIFY(serverPid() != crashed);
        QCOMPARE(HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status, 200);
        // The reason of the failure went to the journal at its priority.
        QVERIFY2(m_serviceError.contains("\n<3>Server stopped unexpectedly. Restarting in 2s…\n"),
                 m_serviceError.constData());
    }

    // The second process has to give up by itself, with its own exit code and a message, while the
    // first goes on running undisturbed.
    void aSecondServiceLeavesTheStationToTheFirst()
    {
        QProcess second;
        second.start(executable(), {QStringLiteral("--service")});
        QVERIFY(second.waitForFinished(20000));
        QCOMPARE(second.exitCode(), 75);
        QVERIFY(second.readAllStandardError().contains("already runs this station"));
        QCOMPARE(stationProperty(QStringLiteral("Status")).toString(), QStringLiteral("running"));
    }

    // The settings screen of a desktop session writes the preference file; Reload takes it over
    // and the next start uses it.
    void reloadThenRestartTakesTheNewPort()
    {
        constexpr int newPort = kPort + 5;
        QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
        store.setValue(QStringLiteral("tl_port"), newPort);
        // The service is another process and sees only what is in the file, so the new port has to
        // be written out before Reload is called.
        store.sync();
        QDBusMessage reload =
            QDBusMessage::createMethodCall(kName, kPath, kName, QStringLiteral("Reload"));
        // The call blocks until the service has answered, and an error would come back as another
        // message type. The properties below can therefore be read at once, without polling.
        QCOMPARE(QDBusConnection::sessionBus().call(reload).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(stationProperty(QStringLiteral("Port")).toUInt(), uint(newPort));
        QVERIFY(stationProperty(QStringLiteral("LanURL"))
                    .toString()
                    .endsWith(QStringLiteral(":%1").arg(newPort)));
        QCOMPARE(command({QStringLiteral("restart")}).status, 0);
        QCOMPARE(HttpClient(newPort).get(QStringLiteral("/api/auth/verify")).status, 200);
        // Together with the line above: the server has moved to 3005 and does not stay on 3000 as
        // well.
        QCOMPARE(HttpClient(kPort).get(QStringLiteral("/api/auth/verify")).status, 0);
    }

    // Refused values have to leave the station as it was; an accepted port is stored and the
    // server restarted by the same command.
    void setChecksTheValueThenRestartsWithIt()
    {
        // Pairs of a setting and a value: a number with a letter behind it, a number that is
        // refused, words the switches do not take, and a setting that does not exist.
        const QStringList wrong[] = {{"port", "3000x"},
                                     {"port", "80"},
                                     {"keep-awake", "sometimes"},
                                     {"keep-originals", "yes"},
                                     {"colour", "red"}};
        for (const QStringList& arguments : wrong) {
            const auto result = command(QStringList{QStringLiteral("set")} + arguments);
            QCOMPARE(result.status, 2);
            QVERIFY2(result.error.startsWith(QStringLiteral("telvane-server: ")),
                     qPrintable(result.error));
        }
        // Still 3005 from the test before, so neither of the refused ports got through.
        QCOMPARE(stationProperty(QStringLiteral("Port")).toUInt(), uint(kPort + 5));

        const auto result =
            command({QStringLiteral("set"), QStringLiteral("port"), QString::number(kPort + 6)});
        QCOMPARE(result.status, 0);
        QVERIFY2(result.out.startsWith(QStringLiteral("port is %1\nThe server is running again at "
                                                      "http://")
                                           .arg(kPort + 6)),
                 qPrintable(result.out + result.error));
        QCOMPARE(HttpClient(kPort + 6).get(QStringLiteral("/api/auth/verify")).status, 200);
        // The whole output is compared, so this also shows that no line about a restart follows,
        // as it does for the port.
        QCOMPARE(
            command({QStringLiteral("set"), QStringLiteral("keep-awake"), QStringLiteral("off")})
                .out,
            QStringLiteral("keep-awake is off\n"));
    }

    // Exit code 1 stands for a path that is no usable folder, 2 for a missing argument. Both have
    // to leave the stored folder alone, which is checked before the valid folder is set.
    void setFolderChecksThenServesTheFolder()
    {
        const QString other = QDir::homePath() + QStringLiteral("/Other");
        QVERIFY(QDir().mkpath(other + QStringLiteral("/Films")));
        // QFile::copy does not overwrite, so a copy left in the same home by an earlier run would
        // fail the test here.
        QVERIFY(QFile::copy(m_library->filePath(VideoLibrary::clips().first().path),
                            other + QStringLiteral("/Films/Only One.mp4")));

        auto result = command({QStringLiteral("set-folder"), other + QStringLiteral("/Missing")});
        QCOMPARE(result.status, 1);
        QCOMPARE(result.error,
                 QStringLiteral("telvane-server: there is no folder at %1/Missing\n").arg(other));
        // The path exists but is a file, which is refused just like a missing folder.
        result =
            command({QStringLiteral("set-folder"), other + QStringLiteral("/Films/Only One.mp4")});
        QCOMPARE(result.status, 1);
        QCOMPARE(command({QStringLiteral("set-folder")}).status, 2);
        QSettings store(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"));
        QCOMPARE(store.value(QStringLiteral("tl_mediaRoot")).toString(), m_library->root());

        // A relative path is the folder below the current one, as a shell user means it.
        QProcess process;
        // Run by hand rather than through command(), which has no way to set the working directory
        // that "Other" is resolved against.
        process.setWorkingDirectory(QDir::homePath());
        process.start(executable(), {QStringLiteral("set-folder"), QStringLiteral("Other")});
        QVERIFY(process.waitForFinished(120000));
        const QString out = QString::fromUtf8(process.readAllStandardOutput());
        QCOMPARE(process.exitCode(), 0);
        QVERIFY2(out.startsWith(QStringLiteral("Video folder: %1 (1 video)\nThe server is running "
                                               "again at http://")
                                    .arg(other)),
                 qPrintable(out + process.readAllStandardError()));
        // The command wrote the preference file from its own process; sync() makes this QSettings
        // object read that change in before the value is compared.
        store.sync();
        QCOMPARE(store.value(QStringLiteral("tl_mediaRoot")).toString(), other);
        // The server serves the new folder, and the configuration it reads names it.
        QVERIFY2(waitUntil(
                     [&] {
                         return command({QStringLiteral("status")})
                             .out.contains(QStringLiteral("\nLibrary: 1 video in 1 channel\n"));
                     },
                     15000),
                 qPrintable(command({QStringLiteral("status")}).out));
        QFile config(qEnvironmentVariable("XDG_DATA_HOME") +
                     QStringLiteral("/Telvane Server/data/local/config.json"));
        QVERIFY(config.open(QIODevice::ReadOnly));
        QVERIFY(config.readAll().contains(other.toUtf8()));
    }

    // SIGTERM, as systemd stops the unit: the server is stopped and waited for, the name freed.
    void terminatingTheServiceStopsTheServer()
    {
        // Has to be read before the service ends, because the child is found through its parent's
        // entry in /proc.
        const qint64 server = serverPid();
        QVERIFY(server > 0);
        m_service->terminate();
        QVERIFY(m_service->waitForFinished(15000));
        QCOMPARE(m_service->exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_service->exitCode(), 0);
        // A killed or finished process keeps its /proc entry as a zombie, state Z, until its
        // parent collects it. With the service gone that is up to whichever process inherits it,
        // so both outcomes count as ended.
        QVERIFY(!QFile::exists(QStringLiteral("/proc/%1").arg(server)) ||
                processState(server) == 'Z');
        QCOMPARE(HttpClient(kPort + 6).get(QStringLiteral("/api/auth/verify")).status, 0);
        // Code 4 and not 3: the name on the bus is free again, so there is no station left to
        // report a stopped server.
        QCOMPARE(command({QStringLiteral("status")}).status, 4);
        // Takes only what the handler connected in startJournaledService has not yet read, so
        // nothing is added twice.
        m_serviceError += m_service->readAllStandardError();
        QVERIFY2(m_serviceError.contains("\n<6>Stopping the station\n"),
                 m_serviceError.constData());
    }

    // Qt Test runs only slots without parameters as tests, so this one is called by the bus alone.
    // A signal carries just the properties that changed, which is why status and failure message
    // are looked up separately; values are added in the order they arrive.
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface != kName)
            return;
        if (changed.contains(QStringLiteral("Status")))
            m_statuses << changed.value(QStringLiteral("Status")).toString();
        if (changed.contains(QStringLiteral("FailureMessage")))
            m_failures << changed.value(QStringLiteral("FailureMessage")).toString();
    }

private:
    void startService()
    {
        // The handler keeps this pointer and goes on adding to the buffer as output arrives, so
        // the buffer has to stay in place while the process runs.
        m_service = startJournaledService(&m_serviceError);
        QVERIFY(m_service->waitForStarted());
    }

    // Compares only the newest status, so one that came and went between two polls is missed. An
    // equal status from before also counts, which is why a caller that waits for a change has to
    // clear the list or wait for another status first.
    bool waitForStatus(const QString& status, int timeoutMs)
    {
        return waitUntil([&] { return !m_statuses.isEmpty() && m_statuses.last() == status; },
                         timeoutMs);
    }

    // The service's node child, or 0 when it has none.
    qint64 serverPid() const { return serverChild(m_service->processId()); }

    // Gives the one-letter state of a process, or 0 when it has no readable entry or the text is
    // too short.
    static char processState(qint64 pid)
    {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            return 0;
        const QByteArray text = stat.readAll();
        // The state follows the program name, which stands in parentheses and may itself hold
        // spaces or a ")", hence the search from the end. In "4242 (node) Z 1" the last ")" is at
        // 10, so the state is the character at 12, Z.
        const int close = text.lastIndexOf(')');
        return close > 0 && close + 2 < text.size() ? text.at(close + 2) : 0;
    }

    std::unique_ptr<VideoLibrary> m_library;
    std::unique_ptr<QProcess> m_service;
    // Starts with a newline, so that even the first record can be searched for with a line's end
    // before it.
    QByteArray m_serviceError;
    // Filled only while the event loop turns, so after a blocking command() it may lag behind what
    // the bus already answers.
    QStringList m_statuses;
    QStringList m_failures;
};

// Runs the tests on a QCoreApplication, so this program needs no display either, yet has the event
// loop that delivers the bus signals.
QTEST_GUILESS_MAIN(TestService)
#include "tst_Service.moc"
