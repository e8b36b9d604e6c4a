// The secrets of the settings model: read once when the first is needed, asked again while the
// store has not answered, and saved off the main thread.
#include "settings/AppSettings.h"

#include "settings/Keychain.h"
#include "settings/Preferences.h"
#include "settings/SecretWriter.h"

#include <QRandomGenerator>
#include <QTimer>

namespace telvane {

namespace {

const QStringList& allAccounts()
{
    static const QStringList accounts{
        Preferences::Accounts::viewerPassword, Preferences::Accounts::anthropicKey,
        Preferences::Accounts::aiToken,        Preferences::Accounts::tmdbKey,
        Preferences::Accounts::ftpPassword,    Preferences::Accounts::nextAuthSecret};
    return accounts;
}

QString newAuthSecret()
{
    QString secret;
    secret.reserve(64);
    for (int i = 0; i < 32; ++i) {
        const quint32 byte = QRandomGenerator::system()->generate() & 0xffu;
        secret += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0'));
    }
    return secret;
}

} // namespace

void AppSettings::loadSecretsOnce() const
{
    if (m_secretsLoaded)
        return;
    // The secrets are the model's state like any other, only read late: loading them changes
    // nothing a caller of a const accessor could have seen before.
    auto* self = const_cast<AppSettings*>(this);
    self->m_secretsLoaded = true;
    // Every secret in one round trip to the store. Without a store there is nothing to read:
    // every secret is empty.
    const std::optional<QHash<QString, QString>> secrets =
        m_platform.keychain ? m_platform.keychain->loadAll(allAccounts())
                            : QHash<QString, QString>();
    if (!secrets) {
        // Nothing is known of them: empty for now, never written back, asked again later.
        self->m_unreadSecrets = allAccounts();
        self->loadNextAuthSecret(SecretStore::Lookup::unanswered, {});
        self->scheduleSecretRetry();
        return;
    }
    self->m_viewerPassword = secrets->value(Preferences::Accounts::viewerPassword);
    self->m_anthropicKey = secrets->value(Preferences::Accounts::anthropicKey);
    self->m_aiToken = secrets->value(Preferences::Accounts::aiToken);
    self->m_tmdbKey = secrets->value(Preferences::Accounts::tmdbKey);
    self->m_ftp.password = secrets->value(Preferences::Accounts::ftpPassword);
    self->loadNextAuthSecret(secrets->contains(Preferences::Accounts::nextAuthSecret)
                                 ? SecretStore::Lookup::found
                                 : SecretStore::Lookup::missing,
                             secrets->value(Preferences::Accounts::nextAuthSecret));
}

bool AppSettings::secretKnown(const QString& account) const
{
    loadSecretsOnce();
    return !m_unreadSecrets.contains(account);
}

void AppSettings::markSecretKnown(const QString& account)
{
    loadSecretsOnce();
    m_unreadSecrets.removeAll(account);
}

void AppSettings::scheduleSecretRetry()
{
    m_secretRetryDelayMs = m_secretRetryDelayMs == 0 ? m_platform.secretRetryFirstMs
                                                     : std::min(2 * m_secretRetryDelayMs,
                                                                m_platform.secretRetryLongestMs);
    m_secretRetry->start(m_secretRetryDelayMs);
}

void AppSettings::readSecretsAgain()
{
    if (!m_secretsLoaded) {
        loadSecretsOnce();
        return;
    }
    if (m_unreadSecrets.isEmpty() || m_secretReadUnderWay || !m_platform.keychain)
        return;
    m_secretReadUnderWay = true;
    m_secretRetry->stop();
    m_platform.keychain->loadAllLater(m_unreadSecrets, this, [this](const auto& secrets) {
        m_secretReadUnderWay = false;
        if (!secrets) {
            scheduleSecretRetry();
            return;
        }
        m_secretRetryDelayMs = 0;
        takeSecretsRead(*secrets);
    });
}

void AppSettings::takeSecretsRead(const QHash<QString, QString>& secrets)
{
    // Only what is still unread: a secret assigned while the store was away keeps its new value.
    const QStringList unread = std::exchange(m_unreadSecrets, {});
    if (unread.isEmpty())
        return;
    const auto take = [&](const QString& account, QString* field, void (AppSettings::*changed)()) {
        if (!unread.contains(account))
            return;
        *field = secrets.value(account);
        emit(this->*changed)();
    };
    take(Preferences::Accounts::viewerPassword, &m_viewerPassword,
         &AppSettings::viewerPasswordChanged);
    take(Preferences::Accounts::anthropicKey, &m_anthropicKey, &AppSettings::anthropicKeyChanged);
    take(Preferences::Accounts::aiToken, &m_aiToken, &AppSettings::aiTokenChanged);
    take(Preferences::Accounts::tmdbKey, &m_tmdbKey, &AppSettings::tmdbKeyChanged);
    take(Preferences::Accounts::ftpPassword, &m_ftp.password, &AppSettings::ftpChanged);
    // No server has been given the stand-in: it waits for the viewer password, read with it.
    if (unread.contains(Preferences::Accounts::nextAuthSecret)) {
        const QString stored = secrets.value(Preferences::Accounts::nextAuthSecret);
        loadNextAuthSecret(
            stored.isEmpty() ? SecretStore::Lookup::missing : SecretStore::Lookup::found, stored);
    }
    emit secretsRead();
}

void AppSettings::secretSaveFinished(const QString& account, bool saved, const QString& error)
{
    if (saved) {
        noteWrite(account, std::nullopt);
        return;
    }
    static const QHash<QString, QString> names{
        {Preferences::Accounts::viewerPassword, QStringLiteral("the viewer password")},
        {Preferences::Accounts::anthropicKey, QStringLiteral("your Anthropic API key")},
        {Preferences::Accounts::tmdbKey, QStringLiteral("the TMDB token")},
        {Preferences::Accounts::aiToken, QStringLiteral("the built-in Claude token")},
        {Preferences::Accounts::ftpPassword, QStringLiteral("the FTP password")},
        {Preferences::Accounts::nextAuthSecret, QStringLiteral("the server's sign-in secret")}};
    noteWrite(account, QStringLiteral("Couldn't save %1 in your keyring: %2")
                           .arg(names.value(account, account),
                                error.isEmpty() ? QStringLiteral("it did not say why") : error));
}

std::optional<QString> AppSettings::saveProblem() const
{
    if (m_writeProblems.isEmpty())
        return std::nullopt;
    return m_writeProblems.value(m_latestProblem, m_writeProblems.cbegin().value());
}

bool AppSettings::settingsSaved() const
{
    for (const QLatin1String what : {QLatin1String("preferences"), QLatin1String("config.json"),
                                     QLatin1String("originals.json")})
        if (m_writeProblems.contains(what))
            return false;
    return true;
}

void AppSettings::noteWrite(const QString& what, const std::optional<QString>& problem)
{
    const std::optional<QString> before = saveProblem();
    if (problem) {
        m_writeProblems.insert(what, *problem);
        m_latestProblem = what;
    } else {
        m_writeProblems.remove(what);
    }
    if (saveProblem() != before)
        emit saveProblemChanged();
}

void AppSettings::saveSecret(const QString& value, const QString& account)
{
    m_secretWriter->save(value, account);
}

void AppSettings::loadNextAuthSecret(SecretStore::Lookup lookup, const QString& stored)
{
    if (lookup == SecretStore::Lookup::found) {
        m_nextAuthSecret = stored;
        return;
    }
    // A store that did not answer may hold the secret all the same: nothing is written over it
    // then, and whatever is used stands for this run only.
    const bool storeAnswered = lookup == SecretStore::Lookup::missing && m_platform.keychain;
    const QString preference = m_defaults.value(Preferences::nextAuthSecret).toString();
    if (!preference.isEmpty()) {
        m_nextAuthSecret = preference;
        // The preference is the only copy until the secret store holds it: drop it only then,
        // or the server's secret would change at the next start.
        if (storeAnswered &&
            m_platform.keychain->save(preference, Preferences::Accounts::nextAuthSecret)) {
            m_defaults.remove(Preferences::nextAuthSecret);
            writePreferences();
        }
        return;
    }
    // A stand-in made while the store did not answer is replaced by what it holds, or saved.
    if (m_nextAuthSecret.isEmpty())
        m_nextAuthSecret = newAuthSecret();
    if (storeAnswered)
        saveSecret(m_nextAuthSecret, Preferences::Accounts::nextAuthSecret);
}

} // namespace telvane
