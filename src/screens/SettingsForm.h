#pragma once

#include "settings/FtpSettings.h"
#include "settings/Preferences.h"

#include <QString>
#include <QStringList>

namespace telvane {

class AppSettings;
class Navigator;
class Station;

// The settings screen's own copy of the values that "Save & Restart Server" writes together.
// Loaded from the model each time the page is shown, thrown away when the page is left unsaved.
struct SettingsForm
{
    int port = Preferences::port.fallback;
    QString viewerPassword;
    QString anthropicKey;
    QString tmdbKey;
    QString originalsMode = QStringLiteral("keep");
    FtpSettings ftp;
    // The secret-store accounts of the fields whose secret the keyring did not give and that the
    // user has not typed into: Save leaves them as the store has them.
    QStringList unreadSecrets;

    static SettingsForm load(const AppSettings& settings);

    // The values as Save writes them: the server port clamped to 1024…65535, every text trimmed
    // of white space and line breaks, an FTP port outside 1…65535 replaced by 21.
    SettingsForm cleaned() const;

    // Whether the field of `account` holds what the store has, or what the user typed.
    bool secretRead(const QString& account) const { return !unreadSecrets.contains(account); }
    // The secrets the model has read since the form was loaded, in the fields still unread.
    void takeSecretsRead(const AppSettings& settings);

    // Writes the cleaned values into the model in the screen's order, restarts the server (or
    // starts it when none runs, also when nothing changed) and returns the window to home.
    // False, with neither, when a setting could not be written to disk.
    bool save(AppSettings& settings, Station& server, Navigator& navigator) const;

    // Clears the web server library from the form and the model (its password leaves the secret
    // store) and restarts the server.
    void removeWebLibrary(AppSettings& settings, Station& server);

    friend bool operator==(const SettingsForm&, const SettingsForm&) = default;
};

} // namespace telvane
