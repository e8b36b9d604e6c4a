#pragma once

#include "platform/FileSecretStore.h"
#include "platform/LibsecretStore.h"
#include "platform/SecretStore.h"

#include <memory>

namespace telvane {

// The secret store of the application's desktop processes, the tray's and the windows': the
// station's file of secrets while it is there, or else the desktop's keyring. Which one is
// decided at every call, not once at start: `move-secrets` may move the secrets while the tray
// runs, and the keyring then holds none of them, which read from there would start the server
// without its viewer password.
class DesktopSecretStore : public SecretStore
{
public:
    explicit DesktopSecretStore(LibsecretStore::FirstSearch firstSearch);

    // Starts the keyring's search of every secret (see LibsecretStore::startSearch), so that it
    // runs while the application object is made; nothing when the file is the store.
    void startSearch();

    bool save(const QString& account, const QString& value, QString* error = nullptr) override;
    Lookup lookup(const QString& account, QString* value) override;
    bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values) override;
    void lookupAllLater(const QStringList& accounts, QObject* context, Answer done) override;
    bool remove(const QString& account, QString* error = nullptr) override;
    std::optional<QString> filePath() const override;
    std::optional<QString> problem() const override;

private:
    bool fileIsTheStore() const { return FileSecretStore::isThere(m_file.path()); }
    SecretStore& current();

    FileSecretStore m_file;
    LibsecretStore m_keyring;
};

// The store for the process, its keyring's search already started.
std::unique_ptr<SecretStore> openDesktopSecretStore(
    LibsecretStore::FirstSearch firstSearch = LibsecretStore::FirstSearch::mayUnlock);

} // namespace telvane
