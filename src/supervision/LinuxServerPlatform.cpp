/*
 * Builds the Linux backends and hands them to the manager's general constructor. The public
 * constructor creates them first and delegates to the one that takes ownership.
 */
#include "platform/AvahiPublisher.h"
#include "platform/DBusSleepAssertion.h"
#include "platform/UPowerSource.h"
#include "supervision/ServerManager.h"

#include <QDBusConnection>

namespace telvane {

// The Linux backends, owned by the manager as one child object.
struct ServerManager::Init : QObject
{
    DBusSleepAssertion sleepAssertion{QDBusConnection::sessionBus(), QDBusConnection::systemBus()};
    UPowerSource powerSource{QDBusConnection::systemBus()};
    AvahiPublisher dnsSd{QDBusConnection::systemBus()};
    // Points at the three members above, so it is declared after them.
    ServerPlatform platform{&sleepAssertion, &powerSource, &dnsSd, {}, {}};
};

std::unique_ptr<ServerManager::Init> ServerManager::linuxBackends()
{
    return std::make_unique<Init>();
}

ServerManager::ServerManager(AppSettings& settings, std::unique_ptr<Init> owned, QObject* parent)
    : ServerManager(settings, owned->platform, ServerTimings{}, parent)
{
    // Until here the unique_ptr frees the backends if construction throws; afterwards QObject
    // deletes them as a child, after the manager's own members are gone.
    owned.release()->setParent(this);
}

ServerManager::ServerManager(AppSettings& settings, QObject* parent)
    : ServerManager(settings, linuxBackends(), parent)
{}

} // namespace telvane
