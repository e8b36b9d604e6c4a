#include "app/DesktopSecretStore.h"

#include "platform/FileSecretStore.h"
#include "platform/LibsecretStore.h"

namespace telvane {

std::unique_ptr<SecretStore> openDesktopSecretStore()
{
    // A station moved off the desktop's keyring keeps its secrets in its file, and the keyring
    // then holds none of them: the desktop reads the file as the service does, or the tray would
    // start the server without its viewer password.
    if (FileSecretStore::isThere())
        return std::make_unique<FileSecretStore>();
    auto keyring = std::make_unique<LibsecretStore>();
    keyring->startSearch();
    return keyring;
}

} // namespace telvane
