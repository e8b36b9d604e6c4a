#pragma once

#include "settings/AppSettings.h"

#include <memory>

namespace telvane {

class Keychain;
class LinuxWorkspaceNotifications;
class LoginItem;
class MountVolumeLookup;
class SecretServiceWatch;
class SecretStore;
class Workspace;

// The Linux backends of the settings model that the tray and the service share: the keychain
// over the secret store and the watch for its owner on the bus, the desktop's mount and wake
// notifications, and the volume lookup, which reads the notifications' mount monitor so that a
// change is read once. They outlive the model; the secret store outlives them. The workspace and
// the login item differ between a desktop and a station without one, and are the caller's.
class SettingsBackends
{
public:
    explicit SettingsBackends(SecretStore* secrets);
    ~SettingsBackends();

    SettingsPlatform platform(Workspace* workspace, LoginItem* loginItem = nullptr) const;
    LinuxWorkspaceNotifications& notifications() { return *m_notifications; }

private:
    std::unique_ptr<Keychain> m_keychain;
    std::unique_ptr<SecretServiceWatch> m_secretServiceWatch;
    std::unique_ptr<LinuxWorkspaceNotifications> m_notifications;
    std::unique_ptr<MountVolumeLookup> m_volumes;
};

} // namespace telvane
