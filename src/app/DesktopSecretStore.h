#pragma once

#include "platform/SecretStore.h"

#include <memory>

namespace telvane {

// The secret store of the application's desktop processes, the tray's and the windows': the
// station's file of secrets while it is there, or the desktop's keyring, whose search of every
// secret starts at once (see LibsecretStore::startSearch) so that it runs while the application
// object is made.
std::unique_ptr<SecretStore> openDesktopSecretStore();

} // namespace telvane
