#pragma once

#include "platform/LibsecretStore.h"
#include "platform/PowerSource.h"
#include "settings/AppSettings.h"
#include "settings/Keychain.h"
#include "settings/SettingsFakes.h"
#include "supervision/ServerManager.h"
#include "support/SecretTool.h"
#include "windows/ShellTestSupport.h"

#include <QFile>
#include <QProcess>
#include <memory>

namespace telvane::test {

class FixedPowerSource : public PowerSource
{
public:
    bool battery = false;
    std::optional<QString> providingType() const override { return QStringLiteral("AC Power"); }
    bool hasInternalBattery() const override { return battery; }
};

// The settings model on a fresh home with the real keyring of the test's bus, and a supervisor
// whose "media server" is the page fixture: it answers the health check on the port it is given
// and leaves its process id in the data folder.
struct SettingsModels
{
    explicit SettingsModels(bool battery = false)
    {
        power.battery = battery;
        for (const char* account :
             {"tl_viewerPassword", "tl_anthropicKey", "tl_tmdbKey", "tl_aiToken", "tl_ftpPassword"})
            store.remove(QString::fromLatin1(account));
        // The built-in AI service answers nothing here, at once.
        QSettings(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
            .setValue(QStringLiteral("tl_aiServiceURL"), QStringLiteral("http://127.0.0.1:9"));
        SettingsPlatform platform;
        platform.keychain = &keychain;
        platform.loginItem = &loginItem;
        settings = std::make_unique<AppSettings>(platform);
        settings->setPort(freePort());
        QDir(folder.path()).mkpath(QStringLiteral("Movies"));
        settings->setMediaRoot(folder.path() + QStringLiteral("/Movies"));
        ServerPlatform serverPlatform;
        serverPlatform.resourceDir = resources.path();
        serverPlatform.hostName = QStringLiteral("den");
        serverPlatform.powerSource = &power;
        ServerTimings timings;
        timings.healthIntervalMs = 100;
        server = std::make_unique<ServerManager>(*settings, serverPlatform, timings);
    }
    ~SettingsModels()
    {
        if (server)
            server->stopAndWait();
    }

    bool running() const { return server->status().kind() == ServerManager::Status::Kind::running; }
    // The process id the fixture server wrote when it started; empty before the first start.
    QByteArray serverPid() const
    {
        QFile file(settings->dataDir() + QStringLiteral("/fixture-server.pid"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    SettingsHome home;
    LibsecretStore store;
    Keychain keychain{&store};
    FakeLoginItem loginItem;
    FixedPowerSource power;
    QTemporaryDir folder;
    FixtureResources resources;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<ServerManager> server;
};

} // namespace telvane::test
