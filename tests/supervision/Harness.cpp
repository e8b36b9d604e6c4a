/*
 * Builds the world the supervision tests run in and takes it down again. The constructor lays out
 * a resource folder with links to node and the fixture server, fills the settings, then creates
 * the manager on top of them. The server reports back through a log file whose path it inherits in
 * FIXTURE_LOG, and the tests read that log through fixtureEvents(). The variables belong to the
 * whole process, so they must be set before a server is launched.
 */
#include "supervision/Harness.h"

#include "platform/LibsecretStore.h"
#include "settings/Keychain.h"
#include "supervision/PortProbe.h"

#include <QRandomGenerator>
#include <QTest>

namespace telvane::test {

int basePort()
{
    if (qEnvironmentVariableIsSet("TELVANE_TEST_NETNS"))
        return 3000;
    for (;;) {
        // bounded() excludes its limit, so the base lies between 20000 and 49999. A base of 20000
        // is accepted only if 20000 to 20011 all pass both probes; one failure draws a new base.
        const int base = 20000 + int(QRandomGenerator::global()->bounded(30000));
        bool free = true;
        for (int port = base; port < base + 12 && free; ++port)
            free = PortProbe::canBind(port, false) && PortProbe::canBind(port, true);
        if (free)
            return base;
    }
}

ServerTimings Harness::fastTimings()
{
    ServerTimings timings;
    timings.healthIntervalMs = 100;
    timings.restartDelayStepMs = 100;
    timings.quitBoundMs = 1500;
    return timings;
}

Harness::Harness(const ServerTimings& timings, bool realKeychain)
{
    // Otherwise both pointers stay null and the settings get no keychain.
    if (realKeychain) {
        store = std::make_unique<LibsecretStore>();
        keychain = std::make_unique<Keychain>(store.get());
    }
    QDir(resources.path()).mkpath(QStringLiteral("server"));
    QFile::link(QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/node"),
                resources.filePath(QStringLiteral("node")));
    QFile::link(QStringLiteral(TELVANE_FIXTURES_DIR "/fake-server.js"),
                resources.filePath(QStringLiteral("server/server.js")));
    qputenv("FIXTURE_LOG", fixtureLog().toLocal8Bit());

    SettingsPlatform platform;
    platform.keychain = keychain.get();
    platform.volumes = &volumes;
    platform.workspace = &workspace;
    platform.reconnectIntervalMs = 50;
    platform.reconnectChecks = 4;
    settings = std::make_unique<AppSettings>(platform);
    // Nothing in a test may reach beyond loopback: the AI service is a closed local port.
    settings->defaults().setValue(QStringLiteral("tl_aiServiceURL"),
                                  QStringLiteral("http://127.0.0.1:9"));
    // The folder is marked online before it becomes the media root, so the manager starts with its
    // folder present.
    volumes.online.insert(media.path());
    settings->setMediaRoot(media.path());
    settings->setPort(basePort());
    settings->refreshFolderStatus();
    createManager(timings);
}

Harness::~Harness()
{
    // Stopped while the settings and fakes it refers to still exist. The check allows for a test
    // that has already reset the manager.
    if (manager)
        manager->stopAndWait();
    manager.reset();
    qunsetenv("FIXTURE_LOG");
}

// Reads the current settings and resource folder, so a test can call it again for a second manager
// in the same world.
void Harness::createManager(const ServerTimings& timings)
{
    ServerPlatform platform;
    platform.sleepAssertion = &sleep;
    platform.powerSource = &power;
    platform.dnsSd = &dnsSd;
    platform.resourceDir = resources.path();
    platform.aiClient = QStringLiteral(TELVANE_BUILD_MODULEDIR "/telvane-ai-client");
    platform.hostName = QStringLiteral("testbox");
    manager = std::make_unique<ServerManager>(*settings, platform, timings);
}

QList<QJsonObject> Harness::fixtureEvents(const QString& event) const
{
    QList<QJsonObject> events;
    QFile file(fixtureLog());
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // The empty piece after the last newline, or a line only half written, parses to an empty
        // object and matches no named event.
        const QJsonObject object = QJsonDocument::fromJson(line).object();
        if (object.value(QStringLiteral("event")).toString() == event)
            events.append(object);
    }
    return events;
}

QByteArray Harness::logText() const
{
    QFile file(settings->logFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool Harness::waitForStatus(ServerManager::Status::Kind kind, int timeoutMs) const
{
    return waitUntil([&] { return manager->status().kind() == kind; }, timeoutMs);
}

FixtureMode::FixtureMode(const QList<QPair<QByteArray, QByteArray>>& variables)
{
    for (const auto& [name, value] : variables) {
        qputenv(name.constData(), value);
        m_names.append(name);
    }
}

FixtureMode::~FixtureMode()
{
    // Removes the variables rather than restoring earlier values.
    for (const QByteArray& name : m_names)
        qunsetenv(name.constData());
}

bool processExists(qint64 pid)
{
    // A zombie has ended; only its parent has not collected it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    // The name in parentheses may itself hold spaces or parentheses, so the last one closes it. In
    // "7 (node) Z 1" it is at index 7 and the state at index 9.
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.size() > close + 2 && text[close + 2] != 'Z';
}

} // namespace telvane::test
