#pragma once

#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace telvane {

// The settings' view of the secret store: one text per account, where an empty text is no item.
class Keychain
{
    Q_DECLARE_TR_FUNCTIONS(Keychain)

public:
    // A null store keeps nothing: every load gives none and every save fails.
    explicit Keychain(SecretStore* store);

    // Replaces the account's item with `value` in one call, or removes it when `value` is empty.
    // False means the store did not take the change (its reason in `error`) and still holds
    // what it held.
    bool save(const QString& value, const QString& account, QString* error = nullptr);
    std::optional<QString> load(const QString& account) const;
    // Tells a missing item from a store that could not be asked; `value` is set when found.
    SecretStore::Lookup lookup(const QString& account, QString* value) const;
    // The accounts' texts in one round trip where the store allows it; accounts without an item
    // are absent. None when the store could not be asked.
    std::optional<QHash<QString, QString>> loadAll(const QStringList& accounts) const;
    // loadAll without waiting: `done` runs later on `context`'s thread (see SecretStore).
    void loadAllLater(const QStringList& accounts, QObject* context,
                      SecretStore::Answer done) const;

    // The store's file and why it is refused, for the user's messages (see SecretStore).
    std::optional<QString> storeFile() const;
    std::optional<QString> storeProblem() const;

private:
    SecretStore* m_store;
};

} // namespace telvane
