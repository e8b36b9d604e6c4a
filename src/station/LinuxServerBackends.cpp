#include "station/LinuxServerBackends.h"

#include "platform/AvahiPublisher.h"
#include "platform/DBusSleepAssertion.h"
#include "platform/UPowerSource.h"
#include "supervision/ServerManager.h"

#include <QDBusConnection>

namespace telvane {

namespace {

// Owned by the manager as one child object, so the backends outlive everything the manager
// does on its way out (withdrawing the announcement, releasing the assertion).
struct LinuxServerBackends : QObject
{
    DBusSleepAssertion sleepAssertion{QDBusConnection::sessionBus(), QDBusConnection::systemBus()};
    UPowerSource powerSource{QDBusConnection::systemBus()};
    AvahiPublisher dnsSd{QDBusConnection::systemBus()};
};

} // namespace

std::unique_ptr<ServerManager>
makeLinuxServerManager(AppSettings& settings, const QString& resourceDir, const QString& aiClient)
{
    auto backends = std::make_unique<LinuxServerBackends>();
    ServerPlatform platform;
    platform.sleepAssertion = &backends->sleepAssertion;
    platform.powerSource = &backends->powerSource;
    platform.dnsSd = &backends->dnsSd;
    platform.resourceDir = resourceDir;
    platform.aiClient = aiClient;
    auto manager = std::make_unique<ServerManager>(settings, platform);
    backends.release()->setParent(manager.get());
    return manager;
}

} // namespace telvane
