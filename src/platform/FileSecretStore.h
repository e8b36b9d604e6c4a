#pragma once

#include "platform/SecretStore.h"

#include <QCoreApplication>
#include <QString>
#include <optional>

namespace telvane {

// The secrets of a station without a desktop keyring: one file that only its user can read
// (`$XDG_CONFIG_HOME/Telvane/secrets`), one line per account. A file that others could read, or
// that is not the user's own regular file, is refused: every lookup is then unanswered, so
// that nothing reads as empty and no server starts without its password. A missing file holds
// nothing. Writes replace the whole file atomically, and the file is never readable by others,
// not even while it is being written.
class FileSecretStore : public SecretStore
{
    Q_DECLARE_TR_FUNCTIONS(FileSecretStore)

public:
    explicit FileSecretStore(QString path = defaultPath());

    // Where the station keeps the file.
    static QString defaultPath();
    // Whether anything is at `path`, a refused file or a dangling link too: once there, the file
    // is the station's store (it is refused, not passed over).
    static bool isThere(const QString& path = defaultPath());

    QString path() const { return m_path; }
    // Why the file is refused, for the user; none when it can be used (or is not there).
    std::optional<QString> problem() const override;
    std::optional<QString> filePath() const override { return m_path; }

    bool save(const QString& account, const QString& value, QString* error = nullptr) override;
    Lookup lookup(const QString& account, QString* value) override;
    bool lookupAll(const QStringList& accounts, QHash<QString, QString>* values) override;
    bool remove(const QString& account, QString* error = nullptr) override;

private:
    // Every account the file holds; none when it is refused or cannot be read.
    std::optional<QHash<QString, QString>> read(QString* error = nullptr) const;
    bool write(const QHash<QString, QString>& secrets, QString* error);

    QString m_path;
};

} // namespace telvane
