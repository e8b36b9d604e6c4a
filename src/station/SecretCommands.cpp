/*
 * Carries out the command line's work on secrets against the stores directly and returns the exit
 * status. A secret to set is read from standard input, then saved through a Keychain over
 * StationSecrets. Both moves follow one pattern: check that source and target can be used, copy
 * everything, read the copy back and compare, and only then delete the source. A failure before
 * that last step therefore leaves the source complete, and the command can be run again.
 */
#include "station/SecretCommands.h"

#include "settings/Keychain.h"
#include "settings/Preferences.h"
#include "station/StationCommand.h"
#include "station/StationSecrets.h"

#include <QFile>
#include <cstdio>
#include <termios.h>
#include <unistd.h>

namespace telvane {

namespace {

// One secret the user can set: the word typed on the command line, the account it is stored under,
// and the words for the prompt and the messages.
struct SecretKey
{
    QLatin1String key;
    QLatin1String account;
    const char* name;
};

const SecretKey kKeys[] = {
    {QLatin1String("viewer-password"), Preferences::viewerPassword.key, "viewer password"},
    {QLatin1String("anthropic-key"), Preferences::anthropicKey.key, "Anthropic API key"},
    {QLatin1String("tmdb-token"), Preferences::tmdbKey.key, "TMDB token"},
    {QLatin1String("ftp-password"), Preferences::ftpPassword.key, "FTP password"},
};

// Every secret of the station, the ones the user never types included: a move takes them all.
const QStringList kAccounts{Preferences::viewerPassword.key, Preferences::anthropicKey.key,
                            Preferences::aiToken.key,        Preferences::tmdbKey.key,
                            Preferences::ftpPassword.key,    Preferences::nextAuthSecret.key};

void out(const QString& text)
{
    std::fputs(qPrintable(text + QLatin1Char('\n')), stdout);
    // Flushed at once, so the line does not sit in the buffer when standard output is a pipe or a
    // file.
    std::fflush(stdout);
}

void err(const QString& text)
{
    std::fputs(qPrintable(QStringLiteral("telvane-server: ") + text + QLatin1Char('\n')), stderr);
}

// One line from a terminal, typed without echo; everything up to the end from a pipe. The one
// line end that closes it is not part of the secret.
std::optional<QByteArray> readSecret(const char* name)
{
    QByteArray text;
    const bool terminal = ::isatty(STDIN_FILENO) == 1;
    termios saved = {};
    if (terminal) {
        // The prompt goes to standard error, which keeps it out of redirected output.
        std::fprintf(stderr, "%s: ", name);
        std::fflush(stderr);
        if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
            termios quiet = saved;
            // Only the echo is turned off. The terminal still hands over whole lines, so backspace
            // works while typing.
            quiet.c_lflag &= ~tcflag_t(ECHO);
            ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
        }
    }
    for (;;) {
        // Kept as an int, since as a char the byte 0xFF could not be told from EOF.
        const int c = std::fgetc(stdin);
        // A newline ends the input only on a terminal. From a pipe it is kept, so a secret may
        // span several lines.
        if (c == EOF || (terminal && c == '\n'))
            break;
        text += char(c);
    }
    // EOF alone does not tell the end of the input from a read error. After an error the text may
    // be cut short, and half a secret must not be saved.
    const bool failed = std::ferror(stdin) != 0;
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The user's Enter was not echoed, so the cursor is still on the prompt's line.
        std::fputc('\n', stderr);
    }
    if (failed)
        return std::nullopt;
    // The order matters for a Windows line end: "abc\r\n" loses the newline first and the carriage
    // return second, which leaves "abc". From "a\n\n" only the last newline goes.
    if (text.endsWith('\n'))
        text.chop(1);
    if (text.endsWith('\r'))
        text.chop(1);
    return text;
}

// Whether `store` gives every secret of `secrets`, whatever else it holds.
bool holds(const QHash<QString, QString>& store, const QHash<QString, QString>& secrets)
{
    // A key that `store` lacks reads as an empty string, which fails against any secret that is
    // not empty.
    for (auto it = secrets.cbegin(); it != secrets.cend(); ++it)
        if (store.value(it.key()) != it.value())
            return false;
    return true;
}

} // namespace

// Knows only the secrets a user can set. The two further accounts in kAccounts have no key here
// and give none.
std::optional<QString> SecretCommands::accountOf(const QString& key)
{
    for (const SecretKey& entry : kKeys)
        if (key == entry.key)
            return QString(entry.account);
    return std::nullopt;
}

QString SecretCommands::keys()
{
    QStringList names;
    for (const SecretKey& entry : kKeys)
        names << entry.key;
    return names.join(QStringLiteral(", "));
}

SecretCommands::SecretCommands(QDBusConnection bus) : m_bus(std::move(bus)) {}

QString SecretCommands::statusLine() const
{
    StationSecrets secrets(m_bus);
    if (const std::optional<QString> problem = secrets.problem())
        return QStringLiteral("Secrets: not read: %1").arg(*problem);
    return QStringLiteral("Secrets: %1").arg(secrets.description());
}

int SecretCommands::set(const QString& key)
{
    const SecretKey* entry = nullptr;
    for (const SecretKey& candidate : kKeys)
        if (key == candidate.key)
            entry = &candidate;
    // An unknown key ends here, before anything is prompted for or read.
    if (!entry)
        return StationCommand::usage;
    const std::optional<QByteArray> value = readSecret(entry->name);
    if (!value) {
        err(QStringLiteral("the %1 could not be read from standard input")
                .arg(QLatin1String(entry->name)));
        return StationCommand::failed;
    }
    StationSecrets secrets(m_bus);
    // Asked before saving, so that a store that cannot be used is reported with its own reason.
    if (const std::optional<QString> problem = secrets.problem()) {
        err(QStringLiteral("the %1 is not saved: %2").arg(QLatin1String(entry->name), *problem));
        return StationCommand::failed;
    }
    Keychain keychain(&secrets);
    QString error;
    // The store may fail without a text, so the message below has a fallback for an empty error.
    if (!keychain.save(QString::fromUtf8(*value), entry->account, &error)) {
        err(QStringLiteral("the %1 could not be saved in %2: %3")
                .arg(QLatin1String(entry->name), secrets.description(),
                     error.isEmpty() ? QStringLiteral("it did not say why") : error));
        return StationCommand::failed;
    }
    // Saving an empty value removes the secret, and the message says so.
    out(value->isEmpty() ? QStringLiteral("The %1 is removed from %2")
                               .arg(QLatin1String(entry->name), secrets.description())
                         : QStringLiteral("The %1 is saved in %2")
                               .arg(QLatin1String(entry->name), secrets.description()));
    return StationCommand::ok;
}

int SecretCommands::move(const QString& direction)
{
    if (direction == QLatin1String("to-file"))
        return toFile();
    if (direction == QLatin1String("to-keyring"))
        return toKeyring();
    err(QStringLiteral("move-secrets takes to-file or to-keyring, not '%1'").arg(direction));
    return StationCommand::usage;
}

int SecretCommands::toFile()
{
    StationSecrets secrets(m_bus);
    FileSecretStore& file = secrets.file();
    // The target is checked first: if the file cannot be used, the keyring is not even asked.
    if (const std::optional<QString> problem = file.problem()) {
        err(QStringLiteral("the secrets are not moved: %1").arg(*problem));
        return StationCommand::failed;
    }
    if (!secrets.keyringOnBus()) {
        err(QStringLiteral("there is no desktop keyring on the session bus to move the secrets "
                           "from"));
        return StationCommand::failed;
    }
    QHash<QString, QString> found;
    // A false return means the keyring did not answer, which must not pass for an empty keyring:
    // that case is handled below and counts as success.
    if (!secrets.keyring().lookupAll(kAccounts, &found)) {
        err(QStringLiteral("the desktop keyring did not give the secrets (is it locked?); "
                           "nothing is moved"));
        return StationCommand::failed;
    }
    if (found.isEmpty()) {
        out(QStringLiteral("The desktop keyring holds no secrets of the station: nothing to move"));
        return StationCommand::ok;
    }
    // Everything is in the file, and read back from it, before anything leaves the keyring.
    QString error;
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!file.save(it.key(), it.value(), &error)) {
            err(QStringLiteral("the secrets could not be written to %1: %2; the keyring keeps "
                               "them")
                    .arg(file.path(), error));
            return StationCommand::failed;
        }
    }
    QHash<QString, QString> written;
    // The comparison goes one way only: other secrets the file already held do not count against
    // the move.
    if (!file.lookupAll(kAccounts, &written) || !holds(written, found)) {
        err(QStringLiteral("%1 does not read back what was written; the keyring keeps the "
                           "secrets")
                .arg(file.path()));
        return StationCommand::failed;
    }
    // A secret that stays behind does not undo the move, as the file is already complete and is
    // what the station reads. If one of four cannot be removed, the error names 1, the message
    // still says 4 moved, and the status is ok.
    int left = 0;
    for (auto it = found.cbegin(); it != found.cend(); ++it)
        if (!secrets.keyring().remove(it.key(), &error))
            ++left;
    if (left > 0)
        err(QStringLiteral("%1 of the secrets could not be removed from the desktop keyring; "
                           "the station uses the file's all the same")
                .arg(left));
    out(QStringLiteral("%1 secrets moved to %2").arg(found.size()).arg(file.path()));
    return StationCommand::ok;
}

int SecretCommands::toKeyring()
{
    StationSecrets secrets(m_bus);
    FileSecretStore& file = secrets.file();
    if (!QFile::exists(file.path())) {
        err(QStringLiteral("there is no file of secrets at %1 to move").arg(file.path()));
        return StationCommand::failed;
    }
    QHash<QString, QString> found;
    // The file's own account of the problem is preferred, with a general text for when it has
    // none.
    if (!file.lookupAll(kAccounts, &found)) {
        err(QStringLiteral("the secrets are not moved: %1")
                .arg(file.problem().value_or(QStringLiteral("the file cannot be read"))));
        return StationCommand::failed;
    }
    if (!secrets.keyringOnBus()) {
        err(QStringLiteral("there is no desktop keyring on the session bus to move the secrets "
                           "to; the file keeps them"));
        return StationCommand::failed;
    }
    QString error;
    // If a save fails halfway, the secrets before it are in both places. The file is still whole,
    // so running the move again simply saves them once more.
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (!secrets.keyring().save(it.key(), it.value(), &error)) {
            err(QStringLiteral("the desktop keyring did not take the secrets (%1); the file "
                               "keeps them")
                    .arg(error.isEmpty() ? QStringLiteral("it did not say why") : error));
            return StationCommand::failed;
        }
    }
    QHash<QString, QString> stored;
    // The keyring must give back every secret before the file goes, since the file is the only
    // other copy. If the file held none of the accounts there is nothing to compare: the file is
    // removed and 0 secrets are reported.
    if (!secrets.keyring().lookupAll(kAccounts, &stored) || !holds(stored, found)) {
        err(QStringLiteral("the desktop keyring does not give back what it was given; the file "
                           "keeps the secrets"));
        return StationCommand::failed;
    }
    // Unlike a leftover in the keyring, a leftover file is a failure: the station goes on reading
    // it, so later changes in the keyring would have no effect.
    if (!QFile::remove(file.path())) {
        err(QStringLiteral("the secrets are in the desktop keyring, but %1 could not be removed, "
                           "so the station still reads the file")
                .arg(file.path()));
        return StationCommand::failed;
    }
    out(QStringLiteral("%1 secrets moved to the desktop keyring").arg(found.size()));
    return StationCommand::ok;
}

} // namespace telvane
