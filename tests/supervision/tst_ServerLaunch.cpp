// The checks before a launch, the child's environment and the port fallback.
#include "supervision/Harness.h"

#include <QProcess>
#include <QTcpServer>
#include <QTest>

using namespace telvane;
using namespace telvane::test;
using Kind = ServerManager::Status::Kind;

namespace {

// Adjacent string literals are joined at compile time, so the macro must expand to a quoted
// literal. The path is handed to the recording script as FIXTURE_REAL_NODE.
const QByteArray realNode = TELVANE_BUILD_RESOURCEDIR "/node";

// What one recorded launch looked like from the child's side. readRecord() fills it from two
// files: arguments and folder from the record itself, the environment from its .env neighbour.
struct Record
{
    QStringList arguments;
    QString workingDirectory;
    QMap<QString, QString> environment;
};

// Gives nothing unless both files open, so a caller never sees a record with its environment
// missing for that reason. Lines with an unknown tag are skipped.
std::optional<Record> readRecord(const QString& path)
{
    QFile head(path);
    QFile env(path + QStringLiteral(".env"));
    if (!head.open(QIODevice::ReadOnly) || !env.open(QIODevice::ReadOnly))
        return std::nullopt;
    Record record;
    for (const QString& line : QString::fromUtf8(head.readAll()).split(u'\n')) {
        QStringList fields = line.split(u'\t');
        // Safe on a blank line too: splitting an empty string still gives one empty field, so the
        // list has a first element to take.
        const QString tag = fields.takeFirst();
        if (tag == QStringLiteral("ARGS"))
            record.arguments = fields;
        else if (tag == QStringLiteral("CWD"))
            record.workingDirectory = fields.value(0);
    }
    // Entries are separated by NUL bytes because a value may itself contain line breaks.
    for (const QByteArray& entry : env.readAll().split('\0')) {
        const qsizetype equals = entry.indexOf('=');
        // Drops the empty piece after the last NUL, where indexOf gives -1, and entries without a
        // name. The cut is at the first equals sign, so A=b=c becomes A with the value b=c.
        if (equals > 0)
            record.environment.insert(QString::fromUtf8(entry.left(equals)),
                                      QString::fromUtf8(entry.mid(equals + 1)));
    }
    return record;
}

// Puts the recording runtime in place of the world's node and adds what it needs to `variables`;
// the path of the record its launch leaves, or an empty text when it could not be put in place.
QString recordLaunches(Harness& world, QList<QPair<QByteArray, QByteArray>>& variables)
{
    const QString node = world.resources.filePath(QStringLiteral("node"));
    // QFile::copy refuses to overwrite, so the old node has to go first. If the removal fails, the
    // copy fails as well and the caller gets the empty text.
    QFile::remove(node);
    if (!QFile::copy(QStringLiteral(TELVANE_FIXTURES_DIR "/record-node.sh"), node))
        return {};
    const QString record = world.scratch.filePath(QStringLiteral("record"));
    // The caller must build its FixtureMode after this call, from the extended list. Built
    // earlier, it would lack the two variables the script needs.
    variables.append({"FIXTURE_RECORD", record.toUtf8()});
    variables.append({"FIXTURE_REAL_NODE", realNode});
    return record;
}

// Only the main record file is waited for, so this relies on the .env file being complete by the
// time that one appears. A timeout and an unreadable record both give nothing.
std::optional<Record> waitForRecord(const QString& path)
{
    if (!waitUntil([&] { return QFile::exists(path); }, 15000))
        return std::nullopt;
    return readRecord(path);
}

// Puts a secret in the desktop keyring, where a separate process can find it. The result is false
// if the tool cannot be started, runs longer than ten seconds or reports an error.
bool storeSecret(const QString& account, const QByteArray& value)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               {QStringLiteral("store"), QStringLiteral("--label=") + account,
                QStringLiteral("service"), QStringLiteral("com.telvane.server"),
                QStringLiteral("account"), account});
    tool.write(value);
    // The tool reads the secret from its standard input up to the end, so the channel must be
    // closed or it would go on waiting.
    tool.closeWriteChannel();
    return tool.waitForFinished(10000) && tool.exitCode() == 0;
}

// Values the application itself was started with; the table says which survive.
const QList<QPair<QByteArray, QByteArray>> inherited = {
    {"NODE_OPTIONS", "--inspect"},
    {"ANTHROPIC_API_KEY", "inherited-key"},
    {"ANTHROPIC_AUTH_TOKEN", "inherited"},
    {"ANTHROPIC_BASE_URL", "https://elsewhere"},
    {"AI_PROXY_ENABLED", "1"},
    {"FTP_HOST", "inherited.example"},
    {"FTP_PASS", "inherited"},
    {"REMOTE_MEDIA_BASE", "https://inherited"},
    {"TMDB_API_KEY", "inherited"},
    {"TMDB_API_BASE", "https://tmdb"},
    {"TMDB_REGION", "DE"},
    {"VIEWER_PASSWORD", "inherited-viewer"},
    {"KEEP_ORIGINALS", "inherited-keep"},
    {"FFMPEG_PATH", "/inherited/ffmpeg"},
    {"HOSTNAME", "inherited-host"},
    {"SOMETHING_ELSE", "kept"},
};

} // namespace

// Launches are watched in two ways. Tests about arguments and environment swap node for a script
// that leaves a Record; tests about ports, shares and status use the fake server and count its
// launch events. Each test takes a Harness of its own, so ports, settings and logs don't carry
// over.
class TestServerLaunch : public QObject
{
    Q_OBJECT

private slots:
    // Copies this test program into a small installed tree and runs the copy with --launch-once,
    // which main() passes to launchOnce(). The copy launches the recording script, and this
    // process then compares the record with the expected rows.
    void theInstalledTreeAndEveryRowOfTheEnvironment()
    {
        // A copy of this program beside a resource folder of its own must use that folder.
        QTemporaryDir tree;
        QDir root(tree.path());
        QVERIFY(root.mkpath(QStringLiteral("bin")) &&
                root.mkpath(QStringLiteral("share/telvane-server/server")));
        const QString program = root.filePath(QStringLiteral("bin/telvane-probe"));
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));
        QVERIFY(QFile::copy(QStringLiteral(TELVANE_FIXTURES_DIR "/record-node.sh"),
                            root.filePath(QStringLiteral("share/telvane-server/node"))));
        QVERIFY(
            QFile::link(QStringLiteral(TELVANE_FIXTURES_DIR "/fake-server.js"),
                        root.filePath(QStringLiteral("share/telvane-server/server/server.js"))));

        // Stored before the probe starts, because it is a separate process and cannot see settings
        // held in this one. The values must come back as ANTHROPIC_API_KEY, VIEWER_PASSWORD and
        // TMDB_API_KEY.
        QVERIFY(storeSecret(QStringLiteral("tl_aiToken"), "tok-stored"));
        QVERIFY(storeSecret(QStringLiteral("tl_viewerPassword"), "viewer-stored"));
        QVERIFY(storeSecret(QStringLiteral("tl_tmdbKey"), "tmdb-stored"));

        const QString record = tree.filePath(QStringLiteral("record"));
        QProcess probe;
        // The inherited values are laid over the system's own environment, so they win where a
        // name occurs in both. Only the probe gets this environment; the test process keeps its
        // own.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : inherited)
            env.insert(QString::fromUtf8(name), QString::fromUtf8(value));
        env.insert(QStringLiteral("FIXTURE_RECORD"), record);
        env.insert(QStringLiteral("FIXTURE_REAL_NODE"), QString::fromUtf8(realNode));
        probe.setProcessEnvironment(env);
        probe.setProcessChannelMode(QProcess::ForwardedChannels);
        probe.start(program, {QStringLiteral("--launch-once")});
        // Longer than the 20 seconds launchOnce() waits for the record, so a launch that never
        // happens normally ends in the probe's own exit code 1 and not in a timeout here.
        QVERIFY(probe.waitForFinished(30000));
        QCOMPARE(probe.exitCode(), 0);

        const auto seen = readRecord(record);
        QVERIFY(seen);
        // The temporary folder may be reached through a link, so its real path is compared. Only
        // the folder is resolved: resolving server.js as well would follow its link into the
        // fixtures and no longer match.
        const QString resources =
            QFileInfo(root.filePath(QStringLiteral("share/telvane-server"))).canonicalFilePath();
        QCOMPARE(seen->arguments, QStringList{resources + QStringLiteral("/server/server.js")});
        // The probe runs in a home of its own: its data folder is that home's.
        const QString dataDir = seen->workingDirectory;
        QVERIFY2(dataDir.endsWith(QStringLiteral("/.local/share/Telvane Server/data")),
                 qPrintable(dataDir));

        const auto& e = seen->environment;
        const QString port = e.value(QStringLiteral("PORT"));
        const QMap<QString, QString> expected = {
            {QStringLiteral("NODE_ENV"), QStringLiteral("production")},
            {QStringLiteral("HOSTNAME"), QStringLiteral("0.0.0.0")},
            {QStringLiteral("TL_DATA_DIR"), dataDir},
            {QStringLiteral("HOME_SERVER"), QStringLiteral("true")},
            {QStringLiteral("LOCAL_MODE"), QStringLiteral("true")},
            {QStringLiteral("NEXTAUTH_URL"), QStringLiteral("http://testbox.local:") + port},
            {QStringLiteral("FFPROBE_PATH"), resources + QStringLiteral("/ffprobe")},
            // No ffmpeg in this tree: the inherited value stays.
            {QStringLiteral("FFMPEG_PATH"), QStringLiteral("/inherited/ffmpeg")},
            {QStringLiteral("VIEWER_PASSWORD"), QStringLiteral("viewer-stored")},
            {QStringLiteral("ANTHROPIC_API_KEY"), QStringLiteral("tok-stored")},
            {QStringLiteral("ANTHROPIC_BASE_URL"),
             QStringLiteral("http://127.0.0.1:9/api/ai-proxy")},
            {QStringLiteral("TMDB_API_KEY"), QStringLiteral("tmdb-stored")},
            {QStringLiteral("KEEP_ORIGINALS"), QStringLiteral("inherited-keep")},
            {QStringLiteral("SOMETHING_ELSE"), QStringLiteral("kept")},
        };
        // The placeholder keeps a missing variable apart from an empty one, and shows up readably
        // in the failure message.
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(e.value(it.key(), QStringLiteral("<absent>")), it.value());
        QVERIFY(!port.isEmpty());
        // The test has no expected value for this one, so it only requires that it is not empty.
        QCOMPARE(e.value(QStringLiteral("NEXTAUTH_SECRET")).size() > 0, true);
        // These names were all set for the probe, so their absence proves active removal.
        // KEEP_ORIGINALS and SOMETHING_ELSE, checked above, show that the environment is not
        // simply cleared.
        for (const char* removed :
             {"NODE_OPTIONS", "ANTHROPIC_AUTH_TOKEN", "AI_PROXY_ENABLED", "FTP_HOST", "FTP_PASS",
              "REMOTE_MEDIA_BASE", "TMDB_API_BASE", "TMDB_REGION"})
            QVERIFY2(!e.contains(QString::fromLatin1(removed)), removed);
    }

    void aiRows_data()
    {
        QTest::addColumn<QString>("ownKey");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("apiKey");
        QTest::addColumn<QString>("baseURL");
        // The user's own key wins even though a token exists, and the proxy address must then be
        // absent, or the key would be sent to the proxy.
        QTest::newRow("own key") << "sk-own"
                                 << "tok"
                                 << "sk-own"
                                 << "<absent>";
        QTest::newRow("built-in token") << ""
                                        << "tok"
                                        << "tok"
                                        << "http://127.0.0.1:9/api/ai-proxy";
        // With nothing stored, the inherited key and address must not slip through in their place.
        QTest::newRow("neither") << ""
                                 << ""
                                 << "<absent>"
                                 << "<absent>";
    }
    void aiRows()
    {
        QFETCH(QString, ownKey);
        QFETCH(QString, token);
        QFETCH(QString, apiKey);
        QFETCH(QString, baseURL);
        Harness world;
        // A copy, because recordLaunches() appends to the list it is given.
        QList<QPair<QByteArray, QByteArray>> variables = inherited;
        const QString record = recordLaunches(world, variables);
        QVERIFY(!record.isEmpty());
        FixtureMode fixture(variables);
        world.settings->setAnthropicKey(ownKey);
        world.settings->setAiToken(token);
        world.manager->start(true);
        const auto seen = waitForRecord(record);
        QVERIFY(seen);
        QCOMPARE(seen->environment.value(QStringLiteral("ANTHROPIC_API_KEY"),
                                         QStringLiteral("<absent>")),
                 apiKey);
        QCOMPARE(seen->environment.value(QStringLiteral("ANTHROPIC_BASE_URL"),
                                         QStringLiteral("<absent>")),
                 baseURL);
        QVERIFY(!seen->environment.contains(QStringLiteral("ANTHROPIC_AUTH_TOKEN")));
        QVERIFY(!seen->environment.contains(QStringLiteral("AI_PROXY_ENABLED")));
    }

    void takenPortMovesToTheNextFree_data()
    {
        QTest::addColumn<bool>("ipv6");
        QTest::newRow("IPv4") << false;
        // A socket on AnyIPv6 accepts IPv6 only, so a check that tried IPv4 alone would take this
        // port for free.
        QTest::newRow("IPv6 only") << true;
    }
    void takenPortMovesToTheNextFree()
    {
        QFETCH(bool, ipv6);
        Harness world;
        FixtureMode fixture("healthy");
        const int base = world.settings->port();
        QTcpServer holder;
        // The port is taken before start() and stays taken until the holder is destroyed at the
        // end of the test.
        QVERIFY(holder.listen(ipv6 ? QHostAddress::AnyIPv6 : QHostAddress::AnyIPv4, quint16(base)));
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::running));
        // The move is written back to the settings: with 3000 taken, the stored port becomes 3001.
        QCOMPARE(world.settings->port(), base + 1);
        // The second arg() fills both places marked %2, so the new port appears in the sentence
        // and again after the colon.
        QCOMPARE(
            world.manager->portNotice(),
            QStringLiteral("Port %1 was in use by another app, so the server is on port %2 now. "
                           "The Apple TV finds it on its own; a typed address needs :%2.")
                .arg(base)
                .arg(base + 1));
        // A single launch shows that the taken port was noticed beforehand, not by starting a
        // server that failed.
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
    }

    void elevenTakenPortsFail()
    {
        Harness world;
        const int base = world.settings->port();
        // QTcpServer can be neither copied nor moved, so the vector holds pointers. The servers
        // keep their ports until the test ends.
        std::vector<std::unique_ptr<QTcpServer>> holders;
        // Both ends are included, which makes eleven ports: for a base of 3000, 3000 to 3010.
        for (int port = base; port <= base + 10; ++port) {
            holders.push_back(std::make_unique<QTcpServer>());
            QVERIFY(holders.back()->listen(QHostAddress::AnyIPv4, quint16(port)));
        }
        // 3011 stays free, yet it is not one of the candidates.
        world.manager->start(true);
        QVERIFY(world.waitForStatus(Kind::failed));
        QCOMPARE(world.manager->status(),
                 ServerManager::Status::failed(
                     QStringLiteral("Port %1 and the next ten are in use by "
                                    "other apps. Pick another port in Settings.")
                         .arg(base)));
        // A failed search must leave no trace: the stored port stays the same, no notice is given
        // and no child is launched.
        QCOMPARE(world.settings->port(), base);
        QVERIFY(!world.manager->portNotice());
        QVERIFY(world.fixtureEvents(QStringLiteral("launch")).isEmpty());
    }

    // Without a media folder a start normally ends in stopped, as checksBeforeTheLaunch() shows.
    // Here the FTP settings alone must be enough for a launch.
    void aWebLibraryAloneIsASource()
    {
        Harness world;
        QList<QPair<QByteArray, QByteArray>> variables = inherited;
        const QString record = recordLaunches(world, variables);
        QVERIFY(!record.isEmpty());
        // Added to the inherited values so that the true expected below can only come from the
        // settings.
        variables.append({QByteArray("FTP_SECURE"), QByteArray("inherited")});
        FixtureMode fixture(variables);
        world.settings->setAnthropicKey(QStringLiteral("sk-own"));
        world.settings->setMediaRoot(std::nullopt);
        FtpSettings ftp;
        ftp.host = QStringLiteral("ftp.example.net");
        ftp.port = 990;
        ftp.user = QStringLiteral("me");
        ftp.password = QStringLiteral("ftp-secret");
        ftp.indexPath = QStringLiteral("/videos");
        // Given without a final slash; REMOTE_MEDIA_BASE is expected with one.
        ftp.publicURL = QStringLiteral("https://videos.example.net");
        ftp.secure = true;
        world.settings->setFtp(ftp);

        world.manager->start(true);
        const auto seen = waitForRecord(record);
        QVERIFY(seen);
        const QMap<QString, QString> expected = {
            {QStringLiteral("FTP_HOST"), QStringLiteral("ftp.example.net")},
            {QStringLiteral("FTP_PORT"), QStringLiteral("990")},
            {QStringLiteral("FTP_USER"), QStringLiteral("me")},
            {QStringLiteral("FTP_PASS"), QStringLiteral("ftp-secret")},
            {QStringLiteral("FTP_REMOTE_PATH"), QStringLiteral("/videos")},
            {QStringLiteral("FTP_SECURE"), QStringLiteral("true")},
            {QStringLiteral("REMOTE_MEDIA_BASE"), QStringLiteral("https://videos.example.net/")},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            QCOMPARE(seen->environment.value(it.key(), QStringLiteral("<absent>")), it.value());
        // The question mark stands in the log line where the folder would be, as none is set.
        QVERIFY(world.logText().contains(
            QStringLiteral("] ── starting server on port %1, media root ?\n")
                .arg(world.settings->port())
                .toUtf8()));
        // The password has to reach the child through its environment, but must not be written to
        // the log.
        QVERIFY(!world.logText().contains("ftp-secret"));
    }

    // The AI service of the harness cannot be reached, so no token is ever had: reconnecting and
    // asking for a token must still end in a launch.
    void anOfflineShareIsReconnectedThenServed_data()
    {
        QTest::addColumn<bool>("comesBack");
        QTest::addColumn<int>("remounts");
        // When the share returns after the first request, one is enough. When it stays away, a
        // second is made, and the server is launched all the same.
        QTest::newRow("comes back") << true << 1;
        QTest::newRow("stays offline") << false << 2;
    }
    void anOfflineShareIsReconnectedThenServed()
    {
        QFETCH(bool, comesBack);
        QFETCH(int, remounts);
        Harness world;
        FixtureMode fixture("healthy");
        const QString folder = world.media.path();
        world.volumes.remount.insert(folder, QUrl(QStringLiteral("smb://nas/videos")));
        // The first refresh runs while the folder is still online, the second after it has gone.
        // The check below makes sure that the share's address is known although the folder is
        // offline, which reconnecting depends on.
        world.settings->refreshFolderStatus();
        world.volumes.online.remove(folder);
        world.settings->refreshFolderStatus();
        QVERIFY(!world.settings->folderOnline() && world.settings->remountURL());
        if (comesBack)
            world.volumes.onCheck = [&](int) {
                // The folder returns only once a reconnect has been asked for, so the test cannot
                // pass by merely waiting. In the other row no hook is set and it stays offline.
                if (!world.workspace.remounts.isEmpty())
                    world.volumes.online.insert(folder);
            };

        world.manager->start(true);
        QCOMPARE(world.manager->status(), ServerManager::Status::starting());
        // Right after start() the status is already starting, but no child may have been launched:
        // the attempt to reconnect comes first.
        QVERIFY(world.fixtureEvents(QStringLiteral("launch")).isEmpty());
        QVERIFY(world.waitForStatus(Kind::running, 8000));
        QCOMPARE(world.settings->folderOnline(), comesBack);
        QCOMPARE(world.workspace.remounts.size(), remounts);
        QCOMPARE(world.fixtureEvents(QStringLiteral("launch")).size(), 1);
    }

    void checksBeforeTheLaunch()
    {
        {
            Harness world;
            QFile::remove(world.resources.filePath(QStringLiteral("server/server.js")));
            world.manager->start(true);
            // Compared without waiting, so the failure must be set within start() itself.
            QCOMPARE(world.manager->status(),
                     ServerManager::Status::failed(
                         QStringLiteral("The bundled server is missing. Reinstall the app.")));
        }
        {
            Harness world;
            world.settings->setMediaRoot(std::nullopt);
            world.manager->start(true);
            // Having nothing to serve is not an error: the manager stays stopped and shows no
            // failure message.
            QCOMPARE(world.manager->status(), ServerManager::Status::stopped());
        }
        {
            // A runtime the system cannot run.
            Harness world;
            const QString node = world.resources.filePath(QStringLiteral("node"));
            // Removed so that the write below makes a new file and does not change whatever node
            // was before.
            QFile::remove(node);
            QFile bad(node);
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("#!/nonexistent/interpreter\n");
            bad.close();
            // A newly written file is not executable. Without this bit the start would fail over
            // permissions and not over the missing interpreter.
            bad.setPermissions(bad.permissions() | QFile::ExeOwner);
            world.manager->start(true);
            QVERIFY(world.waitForStatus(Kind::failed));
            // Only the beginning is compared, because the rest of the message is the reason for
            // the failure and may vary with the system.
            QVERIFY(world.manager->status().message().startsWith(
                QStringLiteral("Couldn't start the server: ")));
            QVERIFY(world.logText().contains("] start failed: "));
        }
    }
};

// The probe's side of the installed tree test. It starts one server and exits with 0 once the
// record exists, or with 1 after 20 seconds without it.
static int launchOnce(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Harness world(Harness::fastTimings(), true);
    // The harness's manager goes first, so that two managers never work on the same settings.
    world.manager.reset();
    ServerPlatform platform;
    // Only the host name is set. The rest of the platform keeps its defaults, so the resource
    // folder has to be found from where the program lies and not from the harness.
    platform.hostName = QStringLiteral("testbox");
    world.manager =
        std::make_unique<ServerManager>(*world.settings, platform, Harness::fastTimings());
    world.manager->start(true);
    const QString record = qEnvironmentVariable("FIXTURE_RECORD");
    return waitUntil([&] { return QFile::exists(record); }, 20000) ? 0 : 1;
}

// Written out in place of a QTest macro because the same program also serves as the probe. The
// argument is checked before the application object is made: launchOnce() creates its own, and a
// process may have only one.
int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--launch-once") == 0)
        return launchOnce(argc, argv);
    QCoreApplication app(argc, argv);
    TestServerLaunch test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ServerLaunch.moc"
