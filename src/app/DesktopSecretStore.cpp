/*
 * Passes each secret operation to one of two stores, the file or the keyring, chosen afresh by
 * whether the file is there. Both are members from the start, so changing over needs no setup, and
 * a failure in the chosen store is never answered by trying the other.
 */
#include "app/DesktopSecretStore.h"

namespace telvane {

DesktopSecretStore::DesktopSecretStore(LibsecretStore::FirstSearch firstSearch)
    : m_keyring(LibsecretStore::kTimeoutMs, LibsecretStore::kUnresponsiveTimeoutMs, firstSearch)
{}

void DesktopSecretStore::startSearch()
{
    // If the file goes away later, the keyring is used without this early search.
    if (!fileIsTheStore())
        m_keyring.startSearch();
}

SecretStore& DesktopSecretStore::current()
{
    // A refused file is the store all the same: its secrets are unread, never taken from a
    // keyring that lost them to it.
    if (fileIsTheStore())
        return m_file;
    return m_keyring;
}

bool DesktopSecretStore::save(const QString& account, const QString& value, QString* error)
{
    return current().save(account, value, error);
}

SecretStore::Lookup DesktopSecretStore::lookup(const QString& account, QString* value)
{
    return current().lookup(account, value);
}

bool DesktopSecretStore::lookupAll(const QStringList& accounts, QHash<QString, QString>* values)
{
    return current().lookupAll(accounts, values);
}

void DesktopSecretStore::lookupAllLater(const QStringList& accounts, QObject* context, Answer done)
{
    // The store is chosen when the question is asked; a file that appears before the answer
    // doesn't change which one was asked.
    current().lookupAllLater(accounts, context, std::move(done));
}

bool DesktopSecretStore::remove(const QString& account, QString* error)
{
    return current().remove(account, error);
}

std::optional<QString> DesktopSecretStore::filePath() const
{
    // No path while the keyring is in use, although m_file knows where its file would be.
    return fileIsTheStore() ? m_file.filePath() : std::nullopt;
}

std::optional<QString> DesktopSecretStore::problem() const
{
    return fileIsTheStore() ? m_file.problem() : m_keyring.problem();
}

std::unique_ptr<SecretStore> openDesktopSecretStore(LibsecretStore::FirstSearch firstSearch)
{
    auto store = std::make_unique<DesktopSecretStore>(firstSearch);
    store->startSearch();
    return store;
}

} // namespace telvane
