#include "settings/Keychain.h"

#include "platform/SecretStore.h"

namespace telvane {

Keychain::Keychain(SecretStore* store) : m_store(store) {}

bool Keychain::save(const QString& value, const QString& account)
{
    if (!m_store)
        return false;
    // The store's own replace only matches an item with exactly the same attributes; one that
    // another client stored for the account with further attributes would stay beside the new
    // one. Removing every item of the account first leaves exactly one.
    if (!m_store->remove(account))
        return false;
    if (value.isEmpty())
        return true;
    return m_store->save(account, value);
}

std::optional<QString> Keychain::load(const QString& account) const
{
    if (!m_store)
        return std::nullopt;
    std::optional<QString> value = m_store->load(account);
    if (value && value->isEmpty())
        return std::nullopt;
    return value;
}

} // namespace telvane
