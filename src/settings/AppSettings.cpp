/*
 * Keeps the application's settings in memory and in step with where they last: a preferences file,
 * the media folder's config file, the secret store and the desktop's login item. The constructor
 * loads them and settles which source wins. A typical setter changes its field, emits its signal
 * and only then writes, so a slot reads the new value while the file may still hold the old one.
 * Preference changes go out through writePreferences, which also reports failures. The FTP
 * password is kept apart from the rest of its record and joined to it only on reading.
 */
#include "settings/AppSettings.h"

#include "platform/Directories.h"
#include "platform/LoginItem.h"
#include "platform/SecretServiceWatch.h"
#include "platform/SecretStore.h"
#include "platform/WorkspaceNotifications.h"
#include "settings/Keychain.h"
#include "settings/Preferences.h"
#include "settings/SecretWriter.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace telvane {

// The login item, the secret service watch and the notifications may each be null, and what
// depends on them is then skipped. The secret writer's callback is queued with this object as its
// context, so Qt drops a result still waiting when the object is destroyed.
AppSettings::AppSettings(const SettingsPlatform& platform, QObject* parent)
    : QObject(parent), m_platform(platform),
      m_secretWriter(std::make_unique<SecretWriter>(
          platform.keychain, std::chrono::seconds(5),
          [this](const QString& account, bool saved, const QString& error) {
              // Told on the writer's thread; the model hears it in its own.
              QMetaObject::invokeMethod(
                  this,
                  [this, account, saved, error] { secretSaveFinished(account, saved, error); },
                  Qt::QueuedConnection);
          })),
      m_unreadableStore(UnreadableStore::setAside(UnreadableStore::storePath())),
      m_defaults(Preferences::openStore()), m_secretRetry(new QTimer(this))
{
    if (m_unreadableStore)
        qWarning().noquote() << m_unreadableStore->logLine();
    // One timeout gives one new attempt; another needs the timer started again. The secret
    // service's appearance leads to the same method without waiting for the timer.
    m_secretRetry->setSingleShot(true);
    connect(m_secretRetry, &QTimer::timeout, this, &AppSettings::readSecretsAgain);
    if (m_platform.secretServiceWatch)
        connect(m_platform.secretServiceWatch, &SecretServiceWatch::appeared, this,
                &AppSettings::readSecretsAgain);
    const QString dataHome =
        m_platform.dataHome.isEmpty() ? Directories::dataHome() : m_platform.dataHome;
    const QString stateHome =
        m_platform.stateHome.isEmpty() ? Directories::stateHome() : m_platform.stateHome;
    m_supportDir = dataHome + QStringLiteral("/Telvane Server");
    m_dataDir = m_supportDir + QStringLiteral("/data");
    const QString logDir = stateHome + QStringLiteral("/Telvane Server");
    m_logFile = logDir + QStringLiteral("/server.log");

    // mkpath creates missing parents too, so this also makes m_supportDir and m_dataDir.
    QDir().mkpath(m_dataDir + QStringLiteral("/local"));
    QDir().mkpath(logDir);

    const std::optional<QString> fileRoot =
        readMediaRoot(m_dataDir + QStringLiteral("/local/config.json"));
    std::optional<QString> preferenceRoot;
    if (m_defaults.contains(Preferences::mediaRoot.key))
        preferenceRoot = m_defaults.value(Preferences::mediaRoot.key).toString();
    // The config file wins over the preference. With "/a" in the file and "/b" in the preferences,
    // the root is "/a" and the preference is rewritten to match. Without a root in the file the
    // preference is used, and the config file is written further down.
    m_mediaRoot = fileRoot ? fileRoot : preferenceRoot;
    // A missing preference compares unequal to the file's root, so it is filled in here as well.
    if (fileRoot && preferenceRoot != fileRoot) {
        m_defaults.setValue(Preferences::mediaRoot.key, *fileRoot);
        writePreferences();
    }

    const QString remountText = m_defaults.value(Preferences::remountURL.key).toString();
    const QUrl remount(remountText, QUrl::StrictMode);
    // Strict parsing makes malformed text an invalid URL, which is ignored and leaves no remount
    // address set.
    if (!remountText.isEmpty() && remount.isValid())
        m_remountURL = remount;

    m_port = Preferences::read(m_defaults, Preferences::port);

    m_ftp = FtpSettings::decode(m_defaults.value(Preferences::ftp.key).toByteArray())
                .value_or(Preferences::ftp.fallback);
    // The password is the secret store's alone, whatever an older file held.
    m_ftp.password.clear();

    m_launchAtLogin = m_platform.loginItem && m_platform.loginItem->isEnabled();
    m_keepOriginals = Preferences::read(m_defaults, Preferences::keepOriginals);
    m_showInDock = Preferences::read(m_defaults, Preferences::showInDock);
    m_keepAwake = Preferences::read(m_defaults, Preferences::keepAwake);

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

// Writes the pending preferences to disk and passes the outcome to noteWrite under one key, with
// no problem text after a success. The data files are retried whether or not this write went
// through.
void AppSettings::writePreferences()
{
    m_defaults.sync();
    // QSettings keeps the first error it met for good, and keeps every value it could not write
    // to write it with the next sync. After an error, a second QSettings on the same file (which
    // shares those values) writes them again and tells afresh whether that went through.
    bool written = m_defaults.status() == QSettings::NoError;
    if (!written) {
        QSettings again(m_defaults.fileName(), QSettings::IniFormat);
        again.sync();
        written = again.status() == QSettings::NoError;
    }
    noteWrite(QStringLiteral("preferences"),
              written ? std::nullopt
                      : std::optional<QString>(
                            settingsProblem(whyNotWritable(QFileInfo(m_defaults.fileName())))));
    retryDataFiles();
}

// A root that is set but empty counts as none.
bool AppSettings::hasMediaRoot() const
{
    return m_mediaRoot && !m_mediaRoot->isEmpty();
}

QString AppSettings::folderName() const
{
    return hasMediaRoot() ? folderNameOf(*m_mediaRoot) : QString();
}

// Gives the last part of a path, ignoring slashes at its end: "/media/Films//" becomes
// "/media/Films" and then "Films". The loop stops at one character, so "/" survives to be returned
// whole; splitting it would give an empty name.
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
        m_defaults.setValue(Preferences::mediaRoot.key, *root);
    else
        m_defaults.remove(Preferences::mediaRoot.key);
    // Both places have to change. The constructor prefers the config file, so an old root left
    // there would undo this choice at the next start.
    writePreferences();
    writeMediaConfig();
    refreshFolderStatus();
}

void AppSettings::setPort(int port)
{
    m_port = port;
    emit portChanged();
    m_defaults.setValue(Preferences::port.key, port);
    writePreferences();
}

// Fills the password into a copy, so that m_ftp itself stays without one.
FtpSettings AppSettings::ftp() const
{
    FtpSettings ftp = m_ftp;
    ftp.password = secret(Preferences::ftpPassword);
    return ftp;
}

void AppSettings::setFtp(const FtpSettings& ftp)
{
    // The record's one notice tells of the password too.
    takeSecret(Preferences::ftpPassword, ftp.password);
    // The password is handed over before this call because ftpChanged is emitted inside it, and a
    // slot may call ftp() at once. Saving to the secret store comes last.
    setFtpKeepingPassword(ftp);
    saveSecret(ftp.password, Preferences::ftpPassword.key);
}

// Any password in the argument is dropped before the record is encoded, so it does not reach the
// preferences file, and the current secret stays as it is.
void AppSettings::setFtpKeepingPassword(const FtpSettings& ftp)
{
    m_ftp = ftp;
    m_ftp.password.clear();
    emit ftpChanged();
    m_defaults.setValue(Preferences::ftp.key, m_ftp.encode());
    writePreferences();
}

void AppSettings::setLaunchAtLogin(bool enabled)
{
    m_launchAtLogin = enabled;
    emit launchAtLoginChanged();
    applyLaunchAtLogin();
}

// Picks up changes made outside this object to the login item, the FTP record and the Dock choice.
// It emits a signal only where a value differs and sets nothing in the stores.
void AppSettings::readDesktopSettingsAgain()
{
    if (m_platform.loginItem) {
        if (const bool enabled = m_platform.loginItem->isEnabled(); enabled != m_launchAtLogin) {
            m_launchAtLogin = enabled;
            emit launchAtLoginChanged();
        }
    }
    m_defaults.sync();
    // After an error the values in memory stay, rather than being replaced from a file that may
    // not have been read.
    if (m_defaults.status() != QSettings::NoError)
        return;
    if (m_defaults.contains(Preferences::ftp.key)) {
        // A record that cannot be decoded leaves the current settings alone; the constructor uses
        // the fallback instead, having nothing to keep.
        if (std::optional<FtpSettings> ftp =
                FtpSettings::decode(m_defaults.value(Preferences::ftp.key).toByteArray())) {
            // Cleared before the comparison, since m_ftp holds no password either.
            ftp->password.clear();
            if (*ftp != m_ftp) {
                m_ftp = *ftp;
                emit ftpChanged();
            }
        }
    }
    if (const std::optional<bool> show = Preferences::stored(m_defaults, Preferences::showInDock);
        show && *show != m_showInDock) {
        m_showInDock = *show;
        emit showInDockChanged();
    }
}

// A refusal by the desktop is only logged and the field keeps the requested value;
// readDesktopSettingsAgain later brings it back to the login item's real state.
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
    m_defaults.setValue(Preferences::showInDock.key, show);
    writePreferences();
}

void AppSettings::setKeepAwake(KeepAwakeMode mode)
{
    m_keepAwake = mode;
    emit keepAwakeChanged();
    m_defaults.setValue(Preferences::keepAwake.key, rawText(mode));
    writePreferences();
}

void AppSettings::setKeepOriginals(bool keep)
{
    m_keepOriginals = keep;
    emit keepOriginalsChanged();
    m_defaults.setValue(Preferences::keepOriginals.key, keep);
    writePreferences();
}

void AppSettings::setRemountURL(const std::optional<QUrl>& url)
{
    m_remountURL = url;
    emit remountURLChanged();
    // Fully encoded text can be read back by the constructor's strict parsing: a space in the path
    // is stored as %20.
    if (url)
        m_defaults.setValue(Preferences::remountURL.key, url->toString(QUrl::FullyEncoded));
    else
        m_defaults.remove(Preferences::remountURL.key);
    writePreferences();
}

} // namespace telvane
