#pragma once

#include "platform/SecretStore.h"
#include "settings/FtpSettings.h"
#include "settings/KeepAwakeMode.h"
#include "settings/Preferences.h"
#include "settings/UnreadableStore.h"

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <qcorotask.h>

class QFileInfo;
class QTimer;

namespace telvane {

class Keychain;
class SecretServiceWatch;
class SecretWriter;
class LoginItem;
class VolumeLookup;
class Workspace;
class WorkspaceNotifications;

// What the settings model needs from the platform. The composition root passes the real
// backends; tests pass fakes or real ones on private buses. Every pointer must outlive the model.
struct SettingsPlatform
{
    Keychain* keychain = nullptr;
    LoginItem* loginItem = nullptr;
    VolumeLookup* volumes = nullptr;
    Workspace* workspace = nullptr;
    WorkspaceNotifications* notifications = nullptr;
    // The base folders of the user's application data and state; empty means the XDG defaults
    // ($XDG_DATA_HOME, $XDG_STATE_HOME or their fallbacks under the home folder).
    QString dataHome;
    QString stateHome;
    // One second between the checks of a reconnect; tests may shorten it.
    int reconnectIntervalMs = 1000;
    int reconnectChecks = 30;
    // Tells when the secret store's owner comes onto the bus; may be null.
    SecretServiceWatch* secretServiceWatch = nullptr;
    // Secrets the store did not answer for are asked again after this delay, doubled each time
    // up to the longest.
    int secretRetryFirstMs = 1000;
    int secretRetryLongestMs = 30000;
};

// The one settings model: loads every preference at construction and every secret, in one round
// trip to the secret store, when the first is needed (a start can show what needs none before the
// store has answered); publishes each setting, and writes every assignment straight through to the
// store it came from. An assignment notifies and writes through even when the value does not
// change.
//
// A secret the store did not answer for is unread, not empty: it reads as the empty text but is
// never written back, and it is asked for again when the store's owner comes onto the bus and
// after a growing delay, until it is read or assigned.
class AppSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(
        std::optional<QString> mediaRoot READ mediaRoot WRITE setMediaRoot NOTIFY mediaRootChanged)
    Q_PROPERTY(bool folderOnline READ folderOnline NOTIFY folderOnlineChanged)
    Q_PROPERTY(int port READ port WRITE setPort NOTIFY portChanged)
    Q_PROPERTY(QString viewerPassword READ viewerPassword WRITE setViewerPassword NOTIFY
                   viewerPasswordChanged)
    Q_PROPERTY(
        QString anthropicKey READ anthropicKey WRITE setAnthropicKey NOTIFY anthropicKeyChanged)
    Q_PROPERTY(QString tmdbKey READ tmdbKey WRITE setTmdbKey NOTIFY tmdbKeyChanged)
    Q_PROPERTY(QString aiToken READ aiToken WRITE setAiToken NOTIFY aiTokenChanged)
    Q_PROPERTY(
        bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool showInDock READ showInDock WRITE setShowInDock NOTIFY showInDockChanged)
    Q_PROPERTY(
        bool keepOriginals READ keepOriginals WRITE setKeepOriginals NOTIFY keepOriginalsChanged)

public:
    explicit AppSettings(const SettingsPlatform& platform, QObject* parent = nullptr);
    ~AppSettings() override;

    // Where the application keeps its files. Constant after construction.
    QString supportDir() const { return m_supportDir; }
    QString dataDir() const { return m_dataDir; }
    QString logFile() const { return m_logFile; }
    QString nextAuthSecret() const { return withSecrets().m_nextAuthSecret; }
    QSettings& defaults() { return m_defaults; }
    // The preference file found at start that was not read, if any: the model then started from
    // the defaults. Constant after construction.
    const std::optional<UnreadableStore>& unreadableStore() const { return m_unreadableStore; }

    std::optional<QString> mediaRoot() const { return m_mediaRoot; }
    void setMediaRoot(const std::optional<QString>& root);
    bool hasMediaRoot() const;
    QString folderName() const;
    // A folder's own name: the last component of its path, also when the path ends in a slash;
    // "/" for the root.
    static QString folderNameOf(const QString& path);

    bool folderOnline() const { return m_folderOnline; }
    std::optional<QUrl> remountURL() const { return m_remountURL; }

    int port() const { return m_port; }
    void setPort(int port);

    QString viewerPassword() const { return secret(Preferences::viewerPassword); }
    void setViewerPassword(const QString& value) { setSecret(Preferences::viewerPassword, value); }
    QString anthropicKey() const { return secret(Preferences::anthropicKey); }
    void setAnthropicKey(const QString& value) { setSecret(Preferences::anthropicKey, value); }
    QString tmdbKey() const { return secret(Preferences::tmdbKey); }
    void setTmdbKey(const QString& value) { setSecret(Preferences::tmdbKey, value); }
    QString aiToken() const { return secret(Preferences::aiToken); }
    void setAiToken(const QString& value) { setSecret(Preferences::aiToken, value); }

    // Whether the account's secret is known: read from the store, or assigned since. Asks the
    // store first when no secret has been asked for yet.
    bool secretKnown(const QString& account) const;
    // Asks the store again now for the unread secrets, without waiting for its answer; nothing
    // when every secret is known or a request is under way. secretsRead() tells the outcome.
    void readSecretsAgain();
    // Asks the store again for every secret, as after they were changed or moved outside this
    // process: until it answers, none is known, and what it does not answer for stays unknown.
    void readEverySecretAgain();
    // Runs `done` on the main thread once every secret assigned before has reached the store (or
    // failed to), so that another process that reads them then finds them; not at all once
    // `context` is gone.
    void whenSecretsSaved(QObject* context, std::function<void()> done);
    // The file of secrets in use, where the store is one rather than the keyring, and why the
    // store is refused if it is.
    std::optional<QString> secretsFile() const;
    std::optional<QString> secretStoreProblem() const;

    // Why the last write of a setting or a secret failed, for the user; none while every write
    // since has gone through. A failed value stays in the model and is written again with the
    // next change.
    std::optional<QString> saveProblem() const;
    // Whether every preference and data file write has gone through (secrets aside).
    bool settingsSaved() const;

    FtpSettings ftp() const;
    // The FTP server's name, which is no secret: read without asking the secret store.
    QString ftpHost() const { return m_ftp.host; }
    void setFtp(const FtpSettings& ftp);
    // Stores every field of the record but the password, which stays as the model has it: for a
    // form that never read the password.
    void setFtpKeepingPassword(const FtpSettings& ftp);

    bool launchAtLogin() const { return m_launchAtLogin; }
    void setLaunchAtLogin(bool enabled);
    bool showInDock() const { return m_showInDock; }
    void setShowInDock(bool show);
    KeepAwakeMode keepAwake() const { return m_keepAwake; }
    void setKeepAwake(KeepAwakeMode mode);
    bool keepOriginals() const { return m_keepOriginals; }
    void setKeepOriginals(bool keep);

    // The server's data files.
    void syncFromServerConfig();
    // Takes over what another process of the desktop changed that the station does not read: the
    // login item, the web library's settings (its password is the secret store's) and the
    // taskbar setting. A key the file does not hold, or a file that cannot be read, changes
    // nothing.
    void readDesktopSettingsAgain();
    QString originalsMode() const;
    void setOriginalsMode(const QString& mode);

    // The video folder's status.
    void refreshFolderStatus();
    // Mounts the folder's share again when it is offline and waits for it; the final folderOnline.
    QCoro::Task<bool> reconnectVideoFolder();

signals:
    void mediaRootChanged();
    void folderOnlineChanged();
    void remountURLChanged();
    void portChanged();
    void viewerPasswordChanged();
    void anthropicKeyChanged();
    void tmdbKeyChanged();
    void aiTokenChanged();
    void ftpChanged();
    void launchAtLoginChanged();
    void showInDockChanged();
    void keepAwakeChanged();
    void keepOriginalsChanged();
    // Secrets that were unread have been read after all; their own signals have been emitted.
    void secretsRead();
    void saveProblemChanged();

private:
    void writeMediaConfig();
    static std::optional<QString> readMediaRoot(const QString& path);
    void applyLaunchAtLogin();
    void setFolderOnline(bool online);
    void setRemountURL(const std::optional<QUrl>& url);
    void handleWorkspaceNotification(bool isWake);
    QCoro::Task<bool> mountAndWait();
    using SecretRow = Preferences::Setting<Preferences::Text>;
    QString secret(const SecretRow& row) const;
    // Every secret setter: takes the value, tells the row's observers, saves it.
    void setSecret(const SecretRow& row, const QString& value);
    // The value is the model's from now on, whether or not the store had answered for it.
    void takeSecret(const SecretRow& row, const QString& value);
    void saveSecret(const QString& value, const QString& account);
    // Reads every secret from the store on the first call.
    void loadSecretsOnce() const;
    const AppSettings& withSecrets() const
    {
        loadSecretsOnce();
        return *this;
    }
    // `lookup` and `stored`: what the store said of the account at start.
    void loadNextAuthSecret(SecretStore::Lookup lookup, const QString& stored);
    // Takes the answer of a later read for the secrets still unread.
    void takeSecretsRead(const QHash<QString, QString>& secrets);
    void scheduleSecretRetry();
    void markSecretKnown(const QString& account);
    // Records how a write of `what` (an account, the preference file, a data file) ended.
    void noteWrite(const QString& what, const std::optional<QString>& problem);
    void secretSaveFinished(const QString& account, bool saved, const QString& error);
    // Writes the preference store to its file and records whether it went through; also tries
    // again the data files that could not be written.
    void writePreferences();
    void retryDataFiles();
    static QString settingsProblem(const QString& reason);
    // The system's reason why `file` cannot be written, found by writing beside it.
    static QString whyNotWritable(const QFileInfo& file);
    QString configPath() const;
    QString originalsPath() const;

    SettingsPlatform m_platform;
    // Saves of secrets, made off the main thread; loads at construction stay on it, bounded.
    std::unique_ptr<SecretWriter> m_secretWriter;
    // Before the store: the store must never open a file that is not to be read.
    std::optional<UnreadableStore> m_unreadableStore;
    QSettings m_defaults;
    QString m_supportDir;
    QString m_dataDir;
    QString m_logFile;
    std::optional<QString> m_mediaRoot;
    bool m_folderOnline = false;
    std::optional<QUrl> m_remountURL;
    int m_port = Preferences::port.fallback;
    // The secrets the screens show, by account; an account without an entry is empty.
    QHash<QString, QString> m_secrets;
    // Every field but the password, which is among the secrets.
    FtpSettings m_ftp;
    bool m_launchAtLogin = false;
    bool m_showInDock = Preferences::showInDock.fallback;
    KeepAwakeMode m_keepAwake = Preferences::keepAwake.fallback;
    bool m_keepOriginals = Preferences::keepOriginals.fallback;
    QString m_nextAuthSecret;
    bool m_secretsLoaded = false;
    // Accounts whose secret the store has not answered for and that were not assigned since.
    QStringList m_unreadSecrets;
    bool m_secretReadUnderWay = false;
    // Every secret is to be asked for again once the read under way has ended.
    bool m_readEveryAgain = false;
    // The writes that failed and have not gone through since, by what was written, with the
    // text the user is shown; the latest is the one shown.
    QHash<QString, QString> m_writeProblems;
    QString m_latestProblem;
    // Data files whose last write failed, written again with the next change.
    bool m_mediaConfigUnsaved = false;
    std::optional<QString> m_originalsUnsaved;
    QTimer* m_secretRetry = nullptr;
    int m_secretRetryDelayMs = 0;
    // The outcome of the reconnect under way, if one is.
    QFuture<bool> m_reconnect;
};

} // namespace telvane
