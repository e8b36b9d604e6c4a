/*
 * Builds the settings model's Linux backends once and lends them out: platform() fills a
 * SettingsPlatform with plain pointers, so this object must outlive whatever uses them.
 */
#include "station/SettingsBackends.h"

#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/MountMonitor.h"
#include "platform/MountVolumeLookup.h"
#include "platform/SecretServiceWatch.h"
#include "settings/Keychain.h"

namespace telvane {

SettingsBackends::SettingsBackends(SecretStore* secrets)
    : m_keychain(std::make_unique<Keychain>(secrets)),
      m_secretServiceWatch(std::make_unique<SecretServiceWatch>()),
      m_notifications(LinuxWorkspaceNotifications::followingMountsFirst())
{
    MountVolumeLookupOptions volumes;
    // The lookup reads the mount table through the notifications' monitor. m_volumes is declared
    // after m_notifications and so destroyed before it, which keeps the captured pointer from
    // outliving its source.
    volumes.mountTable = [monitor = m_notifications->mountMonitor()] {
        return monitor->mounts();
    };
    m_volumes = std::make_unique<MountVolumeLookup>(std::move(volumes));
}

SettingsBackends::~SettingsBackends() = default;

SettingsPlatform SettingsBackends::platform(Workspace* workspace, LoginItem* loginItem) const
{
    SettingsPlatform platform;
    platform.keychain = m_keychain.get();
    platform.secretServiceWatch = m_secretServiceWatch.get();
    platform.loginItem = loginItem;
    platform.volumes = m_volumes.get();
    platform.workspace = workspace;
    platform.notifications = m_notifications.get();
    return platform;
}

} // namespace telvane
