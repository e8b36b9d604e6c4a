/*
 * Puts one rule in front of the secret store: an empty text and a missing item are the same thing,
 * in writing and in reading. Saving an empty value becomes a removal, and reads drop empty values
 * that the store hands back. A single read goes through lookup, which load narrows to a text or
 * none, while the two bulk reads filter their own maps. A null store is answered here, before the
 * pointer is used.
 */
#include "settings/Keychain.h"

#include "platform/SecretStore.h"

namespace telvane {

Keychain::Keychain(SecretStore* store) : m_store(store) {}

bool Keychain::save(const QString& value, const QString& account, QString* error)
{
    if (!m_store) {
        if (error)
            *error = tr("there is no keyring");
        return false;
    }
    // Never a removal before the new value is stored: a keyring that dies between the two calls
    // would leave the account with nothing.
    if (value.isEmpty())
        return m_store->remove(account, error);
    return m_store->save(account, value, error);
}

std::optional<QString> Keychain::storeFile() const
{
    return m_store ? m_store->filePath() : std::nullopt;
}

std::optional<QString> Keychain::storeProblem() const
{
    return m_store ? m_store->problem() : std::nullopt;
}

std::optional<QString> Keychain::load(const QString& account) const
{
    QString value;
    // Missing and unanswered both become none here; a caller that must tell them apart uses
    // lookup.
    if (lookup(account, &value) != SecretStore::Lookup::found)
        return std::nullopt;
    return value;
}

std::optional<QHash<QString, QString>> Keychain::loadAll(const QStringList& accounts) const
{
    if (!m_store)
        return std::nullopt;
    QHash<QString, QString> values;
    if (!m_store->lookupAll(accounts, &values))
        return std::nullopt;
    // An empty value is no item.
    values.removeIf([](const auto& entry) { return entry.value().isEmpty(); });
    return values;
}

void Keychain::loadAllLater(const QStringList& accounts, QObject* context,
                            SecretStore::Answer done) const
{
    // An empty value is no item.
    SecretStore::Answer withoutEmpty = [done = std::move(done)](auto values) {
        // None passes through unfiltered, so it stays distinct from an empty map, which means no
        // account has an item.
        if (values)
            values->removeIf([](const auto& entry) { return entry.value().isEmpty(); });
        done(std::move(values));
    };
    if (!m_store) {
        // Queued although the answer is already known, so done does not run before this call
        // returns.
        QMetaObject::invokeMethod(
            context, [withoutEmpty] { withoutEmpty(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    m_store->lookupAllLater(accounts, context, std::move(withoutEmpty));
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
