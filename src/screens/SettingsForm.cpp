/*
 * Holds an editable copy of the settings: load() fills it, and save() writes a cleaned copy back,
 * restarts the server and returns to the home page. Removing the web library is written at once,
 * without waiting for save().
 */
#include "screens/SettingsForm.h"

#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"
#include "windows/AppRouter.h"

#include <algorithm>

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
    return form;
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

void SettingsForm::save(AppSettings& settings, ServerManager& server) const
{
    // The form itself keeps what was typed. All settings must be written before the restart below.
    const SettingsForm saved = cleaned();
    settings.setPort(saved.port);
    settings.setViewerPassword(saved.viewerPassword);
    settings.setAnthropicKey(saved.anthropicKey);
    settings.setTmdbKey(saved.tmdbKey);
    settings.setOriginalsMode(saved.originalsMode);
    settings.setFtp(saved.ftp);
    // The server reads its configuration only when it starts.
    server.restart();
    AppRouter::shared().setPage(AppRouter::Page::home());
}

void SettingsForm::removeWebLibrary(AppSettings& settings, ServerManager& server)
{
    // The form's copy is cleared too, or a later save() would write the old library back.
    ftp = FtpSettings{};
    settings.setFtp(FtpSettings{});
    server.restart();
}

} // namespace telvane
