#pragma once

#include <QString>
#include <optional>

namespace telvane {

// The user's secret store, holding one text per account of the service "com.telvane.server".
// Every call is bounded: a store that does not answer counts as a failure, never as a hang.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Stores `value` as the account's only item; false when the store did not take it.
    virtual bool save(const QString& account, const QString& value) = 0;
    // What a lookup found. `unanswered` covers a store that cannot be reached, fails or does not
    // answer in time: the account may well hold an item.
    enum class Lookup { found, missing, unanswered };

    // The account's text in `value`; `value` is left alone unless the item is found.
    virtual Lookup lookup(const QString& account, QString* value) = 0;

    // The account's text; none when there is no item or the store cannot be reached.
    std::optional<QString> load(const QString& account)
    {
        QString value;
        if (lookup(account, &value) != Lookup::found)
            return std::nullopt;
        return value;
    }
    // Removes every item of the account; true when none is left (also when there was none).
    virtual bool remove(const QString& account) = 0;
};

} // namespace telvane
