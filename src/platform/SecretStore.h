#pragma once

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace telvane {

// The user's secret store, holding one text per account of the service "com.telvane.server".
// Every call is bounded: a store that does not answer counts as a failure, never as a hang.
class SecretStore
{
public:
    virtual ~SecretStore() = default;

    // Stores `value` as the account's only item, in one call that replaces the item it held: a
    // store that fails or dies on the way keeps the old value. False when the store did not take
    // it, with the store's reason in `error` when one is given.
    virtual bool save(const QString& account, const QString& value, QString* error = nullptr) = 0;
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
    // The texts of every account of `accounts` that has an item, in one round trip where the
    // store allows it; false when the store could not be asked (then `values` may be partial).
    // This one asks account by account.
    virtual bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values)
    {
        bool answered = true;
        for (const QString& account : accounts) {
            QString value;
            const Lookup result = lookup(account, &value);
            if (result == Lookup::found)
                values->insert(account, value);
            answered = answered && result != Lookup::unanswered;
        }
        return answered;
    }

    // What lookupAllLater answers: the texts of the accounts that have an item, or none when the
    // store could not be asked.
    using Answer = std::function<void(std::optional<QHash<QString, QString>>)>;

    // lookupAll without waiting for the store: `done` runs in a later turn of `context`'s event
    // loop, and not at all once `context` is gone. This one asks in that later turn.
    virtual void lookupAllLater(const QStringList& accounts, QObject* context, Answer done)
    {
        QMetaObject::invokeMethod(
            context,
            [this, accounts, done = std::move(done)] {
                QHash<QString, QString> values;
                if (lookupAll(accounts, &values))
                    done(values);
                else
                    done(std::nullopt);
            },
            Qt::QueuedConnection);
    }

    // Removes every item of the account; true when none is left (also when there was none).
    virtual bool remove(const QString& account, QString* error = nullptr) = 0;

    // The file that holds the secrets, where the store is one rather than the keyring, for the
    // user's messages.
    virtual std::optional<QString> filePath() const { return std::nullopt; }
    // Why the store is refused, for the user; none when it can be used.
    virtual std::optional<QString> problem() const { return std::nullopt; }
};

} // namespace telvane
