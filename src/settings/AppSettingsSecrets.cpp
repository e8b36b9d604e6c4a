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

// The secrets of the model, in the order they are read, with the notice each change of one is
// told by (none for the server's secret, which no screen shows) and what the user calls it when
// it could not be saved.
struct SecretField
{
    const Preferences::Setting<Preferences::Text>& row;
    void (AppSettings::*changed)();
    // What the user reads, in a sentence: "Couldn't save the viewer password in your keyring".
    const char* name;
};

constexpr SecretField kSecretFields[] = {
    {Preferences::viewerPassword, &AppSettings::viewerPasswordChanged,
     QT_TRANSLATE_NOOP("telvane::AppSettings", "the viewer password")},
    {Preferences::anthropicKey, &AppSettings::anthropicKeyChanged,
     QT_TRANSLATE_NOOP("telvane::AppSettings", "your Anthropic API key")},
    {Preferences::aiToken, &AppSettings::aiTokenChanged,
     QT_TRANSLATE_NOOP("telvane::AppSettings", "the built-in Claude token")},
    {Preferences::tmdbKey, &AppSettings::tmdbKeyChanged,
     QT_TRANSLATE_NOOP("telvane::AppSettings", "the TMDB token")},
    {Preferences::ftpPassword, &AppSettings::ftpChanged,
     QT_TRANSLATE_NOOP("telvane::AppSettings", "the FTP password")},
    {Preferences::nextAuthSecret, nullptr,
     QT_TRANSLATE_NOOP("telvane::AppSettings", "the server's sign-in secret")},
};

constexpr bool allKeptInTheSecretStore()
{
    for (const SecretField& field : kSecretFields)
        if (!field.row.secret())
            return false;
    return true;
}
static_assert(allKeptInTheSecretStore(), "a preference among the secrets");

const SecretField* fieldOf(const QString& account)
{
    for (const SecretField& field : kSecretFields)
        if (field.row.key == account)
            return &field;
    return nullptr;
}

const QStringList& allAccounts()
{
    static const QStringList accounts = [] {
        QStringList all;
        for (const SecretField& field : kSecretFields)
            all << field.row.key;
        return all;
    }();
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
    for (const SecretField& field : kSecretFields)
        if (field.changed)
            self->m_secrets.insert(field.row.key, secrets->value(field.row.key));
    const QString account = Preferences::nextAuthSecret.key;
    self->loadNextAuthSecret(secrets->contains(account) ? SecretStore::Lookup::found
                                                        : SecretStore::Lookup::missing,
                             secrets->value(account));
}

QString AppSettings::secret(const SecretRow& row) const
{
    return withSecrets().m_secrets.value(row.key);
}

void AppSettings::takeSecret(const SecretRow& row, const QString& value)
{
    markSecretKnown(row.key);
    m_secrets.insert(row.key, value);
}

void AppSettings::setSecret(const SecretRow& row, const QString& value)
{
    takeSecret(row, value);
    if (const SecretField* field = fieldOf(row.key); field && field->changed)
        emit(this->*field->changed)();
    saveSecret(value, row.key);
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
        if (std::exchange(m_readEveryAgain, false))
            readEverySecretAgain();
    });
}

void AppSettings::readEverySecretAgain()
{
    if (!m_secretsLoaded) {
        loadSecretsOnce();
        return;
    }
    // The read under way asked for fewer: its answer must not stand for the others.
    if (m_secretReadUnderWay) {
        m_readEveryAgain = true;
        return;
    }
    m_unreadSecrets = allAccounts();
    readSecretsAgain();
}

void AppSettings::whenSecretsSaved(QObject* context, std::function<void()> done)
{
    m_secretWriter->afterSaves(
        [this, context = QPointer<QObject>(context), done = std::move(done)]() mutable {
            // Told on the writer's thread; `context` is looked at only on the model's.
            QMetaObject::invokeMethod(
                this,
                [context, done = std::move(done)] {
                    if (context)
                        done();
                },
                Qt::QueuedConnection);
        });
}

std::optional<QString> AppSettings::secretsFile() const
{
    return m_platform.keychain ? m_platform.keychain->storeFile() : std::nullopt;
}

std::optional<QString> AppSettings::secretStoreProblem() const
{
    return m_platform.keychain ? m_platform.keychain->storeProblem() : std::nullopt;
}

void AppSettings::takeSecretsRead(const QHash<QString, QString>& secrets)
{
    // Only what is still unread: a secret assigned while the store was away keeps its new value.
    const QStringList unread = std::exchange(m_unreadSecrets, {});
    if (unread.isEmpty())
        return;
    for (const SecretField& field : kSecretFields) {
        if (!field.changed || !unread.contains(field.row.key))
            continue;
        m_secrets.insert(field.row.key, secrets.value(field.row.key));
        emit(this->*field.changed)();
    }
    // No server has been given the stand-in: it waits for the viewer password, read with it.
    if (unread.contains(Preferences::nextAuthSecret.key)) {
        const QString stored = secrets.value(Preferences::nextAuthSecret.key);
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
    const SecretField* field = fieldOf(account);
    noteWrite(account, tr("Couldn't save %1 in your keyring: %2")
                           .arg(field ? tr(field->name) : account,
                                error.isEmpty() ? tr("it did not say why") : error));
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
    const QString preference = m_defaults.value(Preferences::oldAuthSecret.key).toString();
    if (!preference.isEmpty()) {
        m_nextAuthSecret = preference;
        // The preference is the only copy until the secret store holds it: drop it only then,
        // or the server's secret would change at the next start.
        if (storeAnswered &&
            m_platform.keychain->save(preference, Preferences::nextAuthSecret.key)) {
            m_defaults.remove(Preferences::oldAuthSecret.key);
            writePreferences();
        }
        return;
    }
    // A stand-in made while the store did not answer is replaced by what it holds, or saved.
    if (m_nextAuthSecret.isEmpty())
        m_nextAuthSecret = newAuthSecret();
    if (storeAnswered)
        saveSecret(m_nextAuthSecret, Preferences::nextAuthSecret.key);
}

} // namespace telvane
