#include "screens/SettingsForm.h"

#include "settings/AppSettings.h"
#include "settings/Preferences.h"
#include "supervision/Station.h"
#include "windows/Navigator.h"

#include <algorithm>
#include <utility>

namespace telvane {

SettingsForm SettingsForm::load(const AppSettings& settings)
{
    SettingsForm form;
    form.port = settings.port();
    form.viewerPassword = settings.viewerPassword();
    form.anthropicKey = settings.anthropicKey();
    form.tmdbKey = settings.tmdbKey();
    form.originalsMode = settings.originalsMode();
    form.ftp = settings.ftp();
    for (const QLatin1String account :
         {Preferences::viewerPassword.key, Preferences::anthropicKey.key, Preferences::tmdbKey.key,
          Preferences::ftpPassword.key})
        if (!settings.secretKnown(account))
            form.unreadSecrets << account;
    return form;
}

void SettingsForm::takeSecretsRead(const AppSettings& settings)
{
    const QStringList unread = std::exchange(unreadSecrets, {});
    for (const QString& account : unread) {
        if (!settings.secretKnown(account)) {
            unreadSecrets << account;
            continue;
        }
        if (account == Preferences::viewerPassword.key)
            viewerPassword = settings.viewerPassword();
        else if (account == Preferences::anthropicKey.key)
            anthropicKey = settings.anthropicKey();
        else if (account == Preferences::tmdbKey.key)
            tmdbKey = settings.tmdbKey();
        else if (account == Preferences::ftpPassword.key)
            ftp.password = settings.ftp().password;
    }
}

SettingsForm SettingsForm::cleaned() const
{
    SettingsForm saved = *this;
    // Moves the port to the nearest bound: 80 becomes 1024 and 70000 becomes 65535.
    saved.port = std::clamp(port, 1024, 65535);
    saved.viewerPassword = viewerPassword.trimmed();
    saved.anthropicKey = anthropicKey.trimmed();
    saved.tmdbKey = tmdbKey.trimmed();
    saved.ftp.host = ftp.host.trimmed();
    saved.ftp.user = ftp.user.trimmed();
    saved.ftp.password = ftp.password.trimmed();
    saved.ftp.indexPath = ftp.indexPath.trimmed();
    saved.ftp.publicURL = ftp.publicURL.trimmed();
    // Unlike the server's port, an impossible value here falls back to FTP's standard port.
    if (ftp.port < 1 || ftp.port > 65535)
        saved.ftp.port = 21;
    return saved;
}

bool SettingsForm::save(AppSettings& settings, Station& server, Navigator& navigator) const
{
    const SettingsForm saved = cleaned();
    settings.setPort(saved.port);
    // A secret the keyring did not give is not known to be empty: writing the empty field would
    // delete it from the store.
    if (secretRead(Preferences::viewerPassword.key))
        settings.setViewerPassword(saved.viewerPassword);
    if (secretRead(Preferences::anthropicKey.key))
        settings.setAnthropicKey(saved.anthropicKey);
    if (secretRead(Preferences::tmdbKey.key))
        settings.setTmdbKey(saved.tmdbKey);
    settings.setOriginalsMode(saved.originalsMode);
    if (secretRead(Preferences::ftpPassword.key))
        settings.setFtp(saved.ftp);
    else
        settings.setFtpKeepingPassword(saved.ftp);
    // Values that did not reach the disk would be gone at the next start: the server is not
    // moved onto them, and the page stays with the values and the banner that says why. Saving
    // again writes them again.
    if (!settings.settingsSaved())
        return false;
    // The server reads its configuration only when it starts; a station supervised by another
    // process reads the preference file and the secrets again first.
    server.reload();
    server.restart();
    navigator.go(AppRouter::Page::home());
    return true;
}

void SettingsForm::removeWebLibrary(AppSettings& settings, Station& server)
{
    ftp = FtpSettings{};
    settings.setFtp(FtpSettings{});
    server.reload();
    server.restart();
}

} // namespace telvane
