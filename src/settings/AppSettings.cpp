#include "settings/AppSettings.h"

#include "platform/Directories.h"
#include "platform/LoginItem.h"
#include "platform/SecretStore.h"
#include "platform/WorkspaceNotifications.h"
#include "settings/Keychain.h"

#include <QDir>
#include <QRandomGenerator>

namespace telvane {

namespace {

const QString kMediaRootKey = QStringLiteral("tl_mediaRoot");
const QString kRemountURLKey = QStringLiteral("tl_remountURL");
const QString kPortKey = QStringLiteral("tl_port");
const QString kFtpKey = QStringLiteral("tl_ftp");
const QString kShowInDockKey = QStringLiteral("tl_showInDock");
const QString kKeepAwakeKey = QStringLiteral("tl_keepAwake");
const QString kKeepOriginalsKey = QStringLiteral("tl_keepOriginals");
const QString kNextAuthSecretKey = QStringLiteral("tl_nextAuthSecret");

const QString kViewerPasswordAccount = QStringLiteral("tl_viewerPassword");
const QString kAnthropicKeyAccount = QStringLiteral("tl_anthropicKey");
const QString kTmdbKeyAccount = QStringLiteral("tl_tmdbKey");
const QString kAiTokenAccount = QStringLiteral("tl_aiToken");
const QString kFtpPasswordAccount = QStringLiteral("tl_ftpPassword");
const QString kNextAuthSecretAccount = QStringLiteral("tl_nextAuthSecret");

constexpr int kDefaultPort = 3000;

// The INI file keeps no types: a boolean comes back as the text "true" or "false" once the
// file has been read again, and any other text is not a boolean.
std::optional<bool> storedBool(const QVariant& value)
{
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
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

AppSettings::AppSettings(const SettingsPlatform& platform, QObject* parent)
    : QObject(parent), m_platform(platform),
      m_defaults(QStringLiteral("Telvane"), QStringLiteral("Telvane Server"))
{
    const QString dataHome =
        m_platform.dataHome.isEmpty() ? Directories::dataHome() : m_platform.dataHome;
    const QString stateHome =
        m_platform.stateHome.isEmpty() ? Directories::stateHome() : m_platform.stateHome;
    m_supportDir = dataHome + QStringLiteral("/Telvane Server");
    m_dataDir = m_supportDir + QStringLiteral("/data");
    const QString logDir = stateHome + QStringLiteral("/Telvane Server");
    m_logFile = logDir + QStringLiteral("/server.log");

    QDir().mkpath(m_dataDir + QStringLiteral("/local"));
    QDir().mkpath(logDir);

    const std::optional<QString> fileRoot =
        readMediaRoot(m_dataDir + QStringLiteral("/local/config.json"));
    std::optional<QString> preferenceRoot;
    if (m_defaults.contains(kMediaRootKey))
        preferenceRoot = m_defaults.value(kMediaRootKey).toString();
    m_mediaRoot = fileRoot ? fileRoot : preferenceRoot;
    if (fileRoot && preferenceRoot != fileRoot) {
        m_defaults.setValue(kMediaRootKey, *fileRoot);
        m_defaults.sync();
    }

    const QString remountText = m_defaults.value(kRemountURLKey).toString();
    const QUrl remount(remountText, QUrl::StrictMode);
    if (!remountText.isEmpty() && remount.isValid())
        m_remountURL = remount;

    m_port = m_defaults.value(kPortKey).toInt();
    if (m_port == 0)
        m_port = kDefaultPort;

    m_viewerPassword = loadSecret(kViewerPasswordAccount);
    m_anthropicKey = loadSecret(kAnthropicKeyAccount);
    m_aiToken = loadSecret(kAiTokenAccount);
    m_tmdbKey = loadSecret(kTmdbKeyAccount);

    m_ftp = FtpSettings::decode(m_defaults.value(kFtpKey).toByteArray()).value_or(FtpSettings{});
    m_ftp.password = loadSecret(kFtpPasswordAccount);

    m_launchAtLogin = m_platform.loginItem && m_platform.loginItem->isEnabled();
    m_keepOriginals = storedBool(m_defaults.value(kKeepOriginalsKey)).value_or(true);
    m_showInDock = storedBool(m_defaults.value(kShowInDockKey)).value_or(false);
    m_keepAwake = keepAwakeModeFromRawText(m_defaults.value(kKeepAwakeKey).toString())
                      .value_or(KeepAwakeMode::always);

    loadNextAuthSecret();

    if (!fileRoot)
        writeMediaConfig();
    refreshFolderStatus();

    if (WorkspaceNotifications* notifications = m_platform.notifications) {
        connect(notifications, &WorkspaceNotifications::didMount, this,
                [this] { handleWorkspaceNotification(false); });
        connect(notifications, &WorkspaceNotifications::didUnmount, this,
                [this] { handleWorkspaceNotification(false); });
        connect(notifications, &WorkspaceNotifications::didWake, this,
                [this] { handleWorkspaceNotification(true); });
    }
}

AppSettings::~AppSettings() = default;

QString AppSettings::loadSecret(const QString& account) const
{
    if (!m_platform.keychain)
        return {};
    return m_platform.keychain->load(account).value_or(QString());
}

void AppSettings::saveSecret(const QString& value, const QString& account)
{
    if (m_platform.keychain)
        m_platform.keychain->save(value, account);
}

void AppSettings::loadNextAuthSecret()
{
    QString stored;
    const SecretStore::Lookup lookup =
        m_platform.keychain ? m_platform.keychain->lookup(kNextAuthSecretAccount, &stored)
                            : SecretStore::Lookup::unanswered;
    if (lookup == SecretStore::Lookup::found) {
        m_nextAuthSecret = stored;
        return;
    }
    // A store that did not answer may hold the secret all the same: nothing is written over it
    // then, and whatever is used stands for this run only.
    const bool storeAnswered = lookup == SecretStore::Lookup::missing;
    const QString preference = m_defaults.value(kNextAuthSecretKey).toString();
    if (!preference.isEmpty()) {
        m_nextAuthSecret = preference;
        // The preference is the only copy until the secret store holds it: drop it only then,
        // or the server's secret would change at the next start.
        if (storeAnswered && m_platform.keychain->save(preference, kNextAuthSecretAccount)) {
            m_defaults.remove(kNextAuthSecretKey);
            m_defaults.sync();
        }
        return;
    }
    m_nextAuthSecret = newAuthSecret();
    if (storeAnswered)
        saveSecret(m_nextAuthSecret, kNextAuthSecretAccount);
}

bool AppSettings::hasMediaRoot() const
{
    return m_mediaRoot && !m_mediaRoot->isEmpty();
}

QString AppSettings::folderName() const
{
    return hasMediaRoot() ? folderNameOf(*m_mediaRoot) : QString();
}

QString AppSettings::folderNameOf(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    // The root folder's own name is "/".
    if (trimmed == QLatin1String("/"))
        return trimmed;
    return trimmed.section(QLatin1Char('/'), -1);
}

void AppSettings::setMediaRoot(const std::optional<QString>& root)
{
    m_mediaRoot = root;
    emit mediaRootChanged();
    if (root)
        m_defaults.setValue(kMediaRootKey, *root);
    else
        m_defaults.remove(kMediaRootKey);
    m_defaults.sync();
    writeMediaConfig();
    refreshFolderStatus();
}

void AppSettings::setPort(int port)
{
    m_port = port;
    emit portChanged();
    m_defaults.setValue(kPortKey, port);
    m_defaults.sync();
}

void AppSettings::setViewerPassword(const QString& value)
{
    m_viewerPassword = value;
    emit viewerPasswordChanged();
    saveSecret(value, kViewerPasswordAccount);
}

void AppSettings::setAnthropicKey(const QString& value)
{
    m_anthropicKey = value;
    emit anthropicKeyChanged();
    saveSecret(value, kAnthropicKeyAccount);
}

void AppSettings::setTmdbKey(const QString& value)
{
    m_tmdbKey = value;
    emit tmdbKeyChanged();
    saveSecret(value, kTmdbKeyAccount);
}

void AppSettings::setAiToken(const QString& value)
{
    m_aiToken = value;
    emit aiTokenChanged();
    saveSecret(value, kAiTokenAccount);
}

void AppSettings::setFtp(const FtpSettings& ftp)
{
    m_ftp = ftp;
    emit ftpChanged();
    FtpSettings stored = ftp;
    stored.password.clear();
    m_defaults.setValue(kFtpKey, stored.encode());
    m_defaults.sync();
    saveSecret(ftp.password, kFtpPasswordAccount);
}

void AppSettings::setLaunchAtLogin(bool enabled)
{
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged();
    applyLaunchAtLogin();
}

void AppSettings::applyLaunchAtLogin()
{
    if (!m_platform.loginItem)
        return;
    if (const std::optional<QString> failure = m_platform.loginItem->setEnabled(m_launchAtLogin))
        qWarning().noquote() << QStringLiteral("Launch at login change failed: %1").arg(*failure);
}

void AppSettings::setShowInDock(bool show)
{
    m_showInDock = show;
    emit showInDockChanged();
    m_defaults.setValue(kShowInDockKey, show);
    m_defaults.sync();
}

void AppSettings::setKeepAwake(KeepAwakeMode mode)
{
    m_keepAwake = mode;
    emit keepAwakeChanged();
    m_defaults.setValue(kKeepAwakeKey, rawText(mode));
    m_defaults.sync();
}

void AppSettings::setKeepOriginals(bool keep)
{
    m_keepOriginals = keep;
    emit keepOriginalsChanged();
    m_defaults.setValue(kKeepOriginalsKey, keep);
    m_defaults.sync();
}

void AppSettings::setRemountURL(const std::optional<QUrl>& url)
{
    m_remountURL = url;
    emit remountURLChanged();
    if (url)
        m_defaults.setValue(kRemountURLKey, url->toString(QUrl::FullyEncoded));
    else
        m_defaults.remove(kRemountURLKey);
    m_defaults.sync();
}

} // namespace telvane
