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
    QString value;
    if (lookup(account, &value) != SecretStore::Lookup::found)
        return std::nullopt;
    return value;
}

SecretStore::Lookup Keychain::lookup(const QString& account, QString* value) const
{
    if (!m_store)
        return SecretStore::Lookup::unanswered;
    QString found;
    const SecretStore::Lookup result = m_store->lookup(account, &found);
    if (result != SecretStore::Lookup::found)
        return result;
    // An empty value is no item.
    if (found.isEmpty())
        return SecretStore::Lookup::missing;
    *value = found;
    return result;
}

} // namespace telvane
