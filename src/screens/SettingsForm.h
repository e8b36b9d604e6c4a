#pragma once

#include "settings/FtpSettings.h"

#include <QString>

namespace telvane {

class AppSettings;
class ServerManager;

// The settings screen's own copy of the values that "Save & Restart Server" writes together.
// Loaded from the model each time the page is shown, thrown away when the page is left unsaved.
struct SettingsForm
{
    int port = 3000;
    QString viewerPassword;
    QString anthropicKey;
    QString tmdbKey;
    QString originalsMode = QStringLiteral("keep");
    FtpSettings ftp;

    static SettingsForm load(const AppSettings& settings);

    // The values as Save writes them: the server port clamped to 1024…65535, every text trimmed
    // of white space and line breaks, an FTP port outside 1…65535 replaced by 21.
    SettingsForm cleaned() const;

    // Writes the cleaned values into the model in the screen's order, restarts the server (or
    // starts it when none runs, also when nothing changed) and returns the window to home.
    void save(AppSettings& settings, ServerManager& server) const;

    // Clears the web server library from the form and the model (its password leaves the secret
    // store) and restarts the server.
    void removeWebLibrary(AppSettings& settings, ServerManager& server);

    friend bool operator==(const SettingsForm&, const SettingsForm&) = default;
};

} // namespace telvane
