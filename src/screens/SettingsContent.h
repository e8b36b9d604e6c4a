#pragma once

#include "settings/FtpSettings.h"
#include "settings/KeepAwakeMode.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

namespace telvane {

class AppSettings;
class Station;
struct SettingsForm;

// What the settings screen shows, as a pure function of the models' state and the form values.
struct SettingsContent
{
    struct Inputs
    {
        QString lanURL;
        // The machine's name on the local network, ending in ".local".
        QString hostName;
        std::optional<QString> mediaRoot;
        bool hasMediaRoot = false;
        QString folderName;
        bool folderOnline = false;
        bool hasRemountURL = false;
        FtpSettings ftp;
        QString aiToken;
        bool launchAtLogin = false;
        bool showInDock = false;
        // Whether the desktop lets windows leave the taskbar (not on Wayland).
        bool taskbarChoice = true;
        KeepAwakeMode keepAwake = KeepAwakeMode::always;
        bool hasBattery = false;

        static Inputs read(const AppSettings& settings, Station& server);
    };

    enum class Action { revealFolder, changeFolder, removeFolder, addFolder, removeWeb };

    struct Button
    {
        Action action;
        QString text;
        bool enabled = true;
        bool destructive = false;

        friend bool operator==(const Button&, const Button&) = default;
    };

    struct SourceRow
    {
        // A system symbol name.
        QString symbol;
        QString title;
        QString location;
        QString status;
        // An offline folder: the status is drawn in the problem colour.
        bool statusIsProblem = false;
        QList<Button> buttons;

        friend bool operator==(const SourceRow&, const SourceRow&) = default;
    };

    QString lanURL;
    SourceRow folder;
    SourceRow web;
    bool launchAtLogin = false;
    bool showInDock = false;
    bool showInDockEnabled = true;
    QString showInDockNote;
    KeepAwakeMode keepAwake = KeepAwakeMode::always;
    QString keepAwakeNote;
    QString appleTvAddress;
    QString claudeState;
    QString originalsNote;

    static SettingsContent compute(const Inputs& inputs, const SettingsForm& form);

    static QString folderStatus(const Inputs& inputs);
    static QString webHost(const FtpSettings& ftp);
    // The public address (or the host), never showing the path segment after "/k/".
    static QString webLocation(const FtpSettings& ftp);
    static QString claudeStateFor(const QString& anthropicKey, const QString& aiToken);
    static QString keepAwakeNoteFor(KeepAwakeMode mode, bool hasBattery);
    static QString originalsNoteFor(const QString& originalsMode);
    // Shown in the field of a secret the keyring did not give.
    static QString unreadSecretPlaceholder();

    friend bool operator==(const SettingsContent&, const SettingsContent&) = default;

    Q_DECLARE_TR_FUNCTIONS(SettingsContent)
};

} // namespace telvane
