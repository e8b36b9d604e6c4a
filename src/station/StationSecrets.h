#pragma once

#include "platform/FileSecretStore.h"
#include "platform/KeyringProgramStore.h"
#include "platform/SecretStore.h"

#include <QDBusConnection>
#include <QString>
#include <atomic>
#include <optional>

namespace telvane {

// Where the station's secrets are: the one place that chooses between the desktop's Secret
// Service and the file of a station without one, for the service and the command line alike.
//
// The file, once there, is the store: the user put the secrets in it (with move-secrets, or by
// hand), and a keyring that comes back unlocked later holds none of them, so taking it then
// would start the server without its password. Without the file, the Secret Service is used
// wherever one is on the session bus or can be started by it, locked or not: a locked keyring
// holds the secrets all the same, and its lookups are unanswered (the server waits) rather
// than empty. Only a session without any Secret Service uses the file from the start.
class StationSecrets : public SecretStore
{
public:
    enum class Kind { keyring, file };

    // `keyringProgram`: telvane-keyring, by default the one beside this program.
    explicit StationSecrets(QDBusConnection bus, QString filePath = FileSecretStore::defaultPath(),
                            QString keyringProgram = installedKeyringProgram());
    static QString installedKeyringProgram();

    // Chooses again, as after the secrets were moved; asks the bus only when there is no file.
    void choose();
    Kind kind() const { return m_kind.load(); }
    // For the status and the log: "the desktop keyring" or the file's path, and why the file is
    // not used when it is refused.
    QString description() const;
    std::optional<QString> problem() const override;
    std::optional<QString> filePath() const override;

    FileSecretStore& file() { return m_file; }
    SecretStore& keyring() { return m_keyring; }
    // Whether the session bus has a Secret Service, or can start one.
    bool keyringOnBus() const;

    bool save(const QString& account, const QString& value, QString* error = nullptr) override;
    Lookup lookup(const QString& account, QString* value) override;
    bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values) override;
    void lookupAllLater(const QStringList& accounts, QObject* context, Answer done) override;
    bool remove(const QString& account, QString* error = nullptr) override;

private:
    SecretStore& current();

    QDBusConnection m_bus;
    FileSecretStore m_file;
    // Asked through a program of its own, so that libsecret never stays in the service.
    KeyringProgramStore m_keyring;
    // Read by the secret writer's thread too.
    std::atomic<Kind> m_kind = Kind::file;
};

} // namespace telvane
