#pragma once

#include <QDBusConnection>
#include <QString>
#include <optional>

namespace telvane {

// The command line's verbs on the station's secrets: `set` of a secret, read from standard input
// so that it shows in no process list and no shell history, and `move-secrets`, between the
// desktop keyring and the file of a station without one. They change the store themselves (it
// is the user's, as this process is), so they work whether or not a station runs; the caller
// then tells a running station to read its secrets again.
class SecretCommands
{
public:
    // The account of a secret setting of `set`, or none when `key` is no secret.
    static std::optional<QString> accountOf(const QString& key);
    // The secret keys, for the messages.
    static QString keys();

    explicit SecretCommands(QDBusConnection bus);

    // Stores the secret read from standard input (an empty one removes it); an exit status of
    // StationCommand's.
    int set(const QString& key);
    // `direction` is "to-file" or "to-keyring".
    int move(const QString& direction);
    // The status's line on where the secrets are.
    QString statusLine() const;

private:
    int toFile();
    int toKeyring();

    QDBusConnection m_bus;
};

} // namespace telvane
