#pragma once

#include <QString>
#include <optional>

namespace telvane {

class SecretStore;

// The settings' view of the secret store: one text per account, where an empty text is no item.
class Keychain
{
public:
    // A null store keeps nothing: every load gives none and every save fails.
    explicit Keychain(SecretStore* store);

    // Replaces the account's item with `value`, or removes it when `value` is empty. Callers may
    // ignore the result; false means the store did not take the change.
    bool save(const QString& value, const QString& account);
    std::optional<QString> load(const QString& account) const;

private:
    SecretStore* m_store;
};

} // namespace telvane
