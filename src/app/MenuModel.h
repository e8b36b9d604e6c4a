#pragma once

#include "settings/KeepAwakeMode.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <optional>

namespace telvane {

enum class MenuAction {
    none,
    reconnectFolder,
    copyAddress,
    openApp,
    openAdmin,
    openPlayer,
    openUpload,
    openFind,
    openFolder,
    changeFolder,
    openSettings,
    toggleLaunchAtLogin,
    chooseKeepAwake,
    showLog,
    stopServer,
    startServer,
    quit,
};

// One line of the menu.
struct MenuItem
{
    enum class Kind { text, button, toggle, submenu, separator };

    Kind kind = Kind::text;
    QString text;
    bool enabled = true;
    bool checked = false;
    // In the desktop's notation: "Ctrl+O".
    QString shortcut;
    MenuAction action = MenuAction::none;
    // For the entries of the keep-awake choice.
    std::optional<KeepAwakeMode> mode;
    QList<MenuItem> entries;

    friend bool operator==(const MenuItem&, const MenuItem&) = default;
};

// The tray menu as a pure function of what it reads from the models.
struct MenuModel
{
    enum class Server { stopped, starting, running, failed };

    struct State
    {
        Server server = Server::stopped;
        QString failureMessage;
        // The start waits for the keyring (starting), or that wait gave up (failed).
        bool waitingForKeyring = false;
        bool keyringFailed = false;
        std::optional<QString> mediaRoot;
        bool hasMediaRoot = false;
        bool folderOnline = false;
        bool hasRemountURL = false;
        QString folderName;
        QString ftpHost;
        bool launchAtLogin = false;
        KeepAwakeMode keepAwake = KeepAwakeMode::always;
        bool keepingAwake = false;
        bool hasBattery = false;
        QString lanURL;
    };

    static QString statusText(const State& state);
    static QString folderTitle(const State& state);
    // The line saying the video folder is offline; empty while it is online or there is none.
    static QString offlineText(const State& state);
    static QList<MenuItem> items(const State& state);

    Q_DECLARE_TR_FUNCTIONS(MenuModel)
};

} // namespace telvane
