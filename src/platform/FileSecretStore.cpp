/*
 * Keeps accounts and their secrets as pairs of base64 words in one private file. No secret is
 * cached: lookups, saves and removals each go through read(), which asks problem() first whether
 * the file may be used. Saving and removing load all pairs, change the map and let write() replace
 * the whole file, so a refused file stops the change before anything is written.
 */
#include "platform/FileSecretStore.h"

#include "platform/Directories.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace telvane {

namespace {

// No file of secrets is anywhere near this; a bigger one is not ours.
constexpr qint64 kMaxBytes = 1024 * 1024;

// Both halves of a line in base64, so that neither an account nor a value can break the format.
QByteArray line(const QString& account, const QString& value)
{
    // Base64 has no space, line break or '#', so the separators and the comment mark stay
    // unambiguous: account "a b" with value "x" becomes "YSBi eA==".
    return account.toUtf8().toBase64() + ' ' + value.toUtf8().toBase64() + '\n';
}

} // namespace

FileSecretStore::FileSecretStore(QString path) : m_path(std::move(path)) {}

QString FileSecretStore::defaultPath()
{
    return Directories::configHome() + QStringLiteral("/Telvane/secrets");
}

bool FileSecretStore::isThere(const QString& path)
{
    // exists() follows links and is false for a dangling one, which is why the link itself is
    // asked about too.
    const QFileInfo at(path);
    return at.exists() || at.isSymLink();
}

std::optional<QString> FileSecretStore::problem() const
{
    // lstat() describes a link rather than its target, so a link fails the regular file test below
    // even when it points to a good file. Only ENOENT counts as no problem; other errors are
    // reported, so that an unreadable store is not taken for an empty one.
    struct stat info = {};
    if (::lstat(QFile::encodeName(m_path).constData(), &info) != 0)
        return errno == ENOENT
                   ? std::nullopt
                   : std::optional(tr("%1 cannot be read: %2")
                                       .arg(m_path, QString::fromLocal8Bit(std::strerror(errno))));
    if (!S_ISREG(info.st_mode))
        return tr("%1 is not a regular file, so it is not used").arg(m_path);
    if (info.st_uid != ::geteuid())
        return tr("%1 belongs to another user, so it is not used").arg(m_path);
    // The mask keeps the bits of the group and of others: mode 0640 leaves 040 and is refused,
    // 0600 leaves 0 and passes. The message prints the mode in octal, padded to four digits.
    if ((info.st_mode & 077) != 0)
        return tr("%1 can be read by other users (mode %2), so it is not used; make it yours alone "
                  "with “chmod 600 %1”")
            .arg(m_path)
            .arg(info.st_mode & 0777, 4, 8, QLatin1Char('0'));
    if (info.st_size > kMaxBytes)
        return tr("%1 is too large to be a file of secrets").arg(m_path);
    return std::nullopt;
}

std::optional<QHash<QString, QString>> FileSecretStore::read(QString* error) const
{
    if (const std::optional<QString> refused = problem()) {
        if (error)
            *error = *refused;
        return std::nullopt;
    }
    QHash<QString, QString> secrets;
    // O_NOFOLLOW: the file looked at above is the one read, not a link put there meanwhile.
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        // A missing file passes problem() and ends here as an empty store, which lets the first
        // save() create it.
        if (errno == ENOENT)
            return secrets;
        if (error)
            *error = tr("%1 cannot be read: %2")
                         .arg(m_path, QString::fromLocal8Bit(std::strerror(errno)));
        return std::nullopt;
    }
    QFile file;
    // Once opened, the QFile owns the descriptor and closes it on every return below; if the open
    // fails, it is still ours to close.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        if (error)
            *error = tr("%1 cannot be read").arg(m_path);
        return std::nullopt;
    }
    const QByteArray text = file.read(kMaxBytes + 1);
    for (const QByteArray& entry : text.split('\n')) {
        const QByteArray trimmed = entry.trimmed();
        // Skips the heading that write() puts first and the empty piece that split() gives after
        // the last line break.
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        const QByteArrayList halves = trimmed.split(' ');
        if (halves.size() != 2) {
            // A file we cannot understand says nothing for sure of any account.
            if (error)
                *error = tr("%1 is not a file of secrets this version can read").arg(m_path);
            return std::nullopt;
        }
        // If an account stands on two lines, the later one wins.
        secrets.insert(QString::fromUtf8(QByteArray::fromBase64(halves[0])),
                       QString::fromUtf8(QByteArray::fromBase64(halves[1])));
    }
    return secrets;
}

bool FileSecretStore::write(const QHash<QString, QString>& secrets, QString* error)
{
    const auto failed = [&](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        return failed(tr("the folder of %1 cannot be made").arg(m_path));
    // The text goes to a temporary file that commit() renames over the old one. A return before
    // that drops the temporary file and leaves the old secrets as they were.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return failed(file.errorString());
    // The new file takes the umask's mode when it is made: it is made the user's alone before a
    // byte of a secret is in it.
    if (::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        file.cancelWriting();
        return failed(QString::fromLocal8Bit(std::strerror(errno)));
    }
    // QHash has no stable order; sorting makes the same secrets give the same file. Comments added
    // by hand are lost here, since read() does not keep them.
    QStringList accounts = secrets.keys();
    accounts.sort();
    QByteArray text = "# Telvane Server's secrets; keep this file readable by you alone.\n";
    for (const QString& account : accounts)
        text += line(account, secrets.value(account));
    if (file.write(text) != text.size() || !file.commit())
        return failed(file.errorString());
    return true;
}

bool FileSecretStore::save(const QString& account, const QString& value, QString* error)
{
    // The whole map is needed because write() replaces the file: writing from a failed read would
    // lose the other accounts.
    std::optional<QHash<QString, QString>> secrets = read(error);
    if (!secrets)
        return false;
    secrets->insert(account, value);
    return write(*secrets, error);
}

SecretStore::Lookup FileSecretStore::lookup(const QString& account, QString* value)
{
    const std::optional<QHash<QString, QString>> secrets = read();
    // Kept apart from missing, so that a caller does not take an unreadable file for an account
    // without a secret.
    if (!secrets)
        return Lookup::unanswered;
    const auto found = secrets->constFind(account);
    if (found == secrets->cend())
        return Lookup::missing;
    *value = *found;
    return Lookup::found;
}

bool FileSecretStore::lookupAll(const QStringList& accounts, QHash<QString, QString>* values)
{
    const std::optional<QHash<QString, QString>> secrets = read();
    if (!secrets)
        return false;
    // Accounts without a secret are left out of the result and do not make the call fail.
    for (const QString& account : accounts)
        if (const auto found = secrets->constFind(account); found != secrets->cend())
            values->insert(account, *found);
    return true;
}

bool FileSecretStore::remove(const QString& account, QString* error)
{
    std::optional<QHash<QString, QString>> secrets = read(error);
    if (!secrets)
        return false;
    // An account that is not there counts as removed, and the file is not rewritten.
    if (!secrets->remove(account))
        return true;
    return write(*secrets, error);
}

} // namespace telvane
