/*
 * Turns a snapshot of the settings and the server's state into the tray menu's lines, top to
 * bottom, without touching a model. The text functions word the lines that depend on several
 * fields, and items() puts them in order with the commands. MenuView matches text lines,
 * separators and submenus to its entries by their position among their kind, and commands by
 * action and mode, so both matter beyond the look of the menu.
 */
#include "app/MenuModel.h"

#include "settings/AppSettings.h"

namespace telvane {

namespace {

MenuItem text(const QString& line)
{
    MenuItem item;
    item.kind = MenuItem::Kind::text;
    item.text = line;
    item.enabled = false;
    return item;
}

MenuItem button(const QString& label, MenuAction action, bool enabled = true,
                const QString& shortcut = {})
{
    MenuItem item;
    item.kind = MenuItem::Kind::button;
    item.text = label;
    item.action = action;
    item.enabled = enabled;
    item.shortcut = shortcut;
    return item;
}

MenuItem separator()
{
    MenuItem item;
    item.kind = MenuItem::Kind::separator;
    return item;
}

} // namespace

// A failure shows its message unaltered; the trailing return covers a value outside the enum.
QString MenuModel::statusText(const State& state)
{
    switch (state.server) {
    case Server::stopped:
        return state.hasMediaRoot ? tr("Stopped") : tr("Not set up yet");
    case Server::starting:
        return state.waitingForKeyring ? tr("Waiting for the keyring…") : tr("Starting…");
    case Server::running:
        return tr("On the air — %1").arg(state.mediaRoot.value_or(QString()));
    case Server::failed:
        return state.failureMessage;
    }
    return {};
}

QString MenuModel::folderTitle(const State& state)
{
    // An unset and an empty root both give the bare title, so no empty brackets appear.
    if (!state.mediaRoot || state.mediaRoot->isEmpty())
        return tr("Open Video Folder");
    return tr("Open Video Folder (%1)").arg(AppSettings::folderNameOf(*state.mediaRoot));
}

QString MenuModel::offlineText(const State& state)
{
    // The folder's existence is tested as well because folderOnline is false by default, which
    // would otherwise report a folder as offline where none was chosen.
    if (!state.hasMediaRoot || state.folderOnline)
        return {};
    if (state.hasRemountURL)
        return tr("Video folder “%1” is offline: its network share isn't connected")
            .arg(state.folderName);
    return tr("Video folder “%1” is offline: is the drive plugged in?").arg(state.folderName);
}

QList<MenuItem> MenuModel::items(const State& state)
{
    const bool running = state.server == Server::running;
    QList<MenuItem> items;
    items << text(statusText(state));
    // An empty text means there is nothing to report, and then the reconnect button is left out
    // too, whatever hasRemountURL says.
    if (const QString offline = offlineText(state); !offline.isEmpty()) {
        items << text(offline);
        if (state.hasRemountURL)
            items << button(tr("Reconnect Video Folder"), MenuAction::reconnectFolder);
    }
    if (state.keepingAwake) {
        items << text(state.hasBattery
                          ? tr("☕ Keeping this computer awake · closing the lid stops the channels")
                          : tr("☕ Keeping this computer awake"));
    }
    if (running)
        items << button(tr("Copy Address  (%1)").arg(state.lanURL), MenuAction::copyAddress);
    items << separator();

    // Commands that need a running server stay in the menu while it is down, but disabled, so the
    // layout keeps still.
    items << button(tr("Open Telvane"), MenuAction::openApp, true, QStringLiteral("Ctrl+O"))
          << button(tr("Open Full Admin…"), MenuAction::openAdmin, running)
          << button(tr("Open Player…"), MenuAction::openPlayer, running)
          << button(tr("Upload to Web Server…"), MenuAction::openUpload,
                    running && !state.ftpHost.isEmpty())
          << button(tr("Find Movies…"), MenuAction::openFind, running) << separator();

    items << button(folderTitle(state), MenuAction::openFolder, state.folderOnline)
          << button(tr("Change Video Folder…"), MenuAction::changeFolder)
          << button(tr("Settings…"), MenuAction::openSettings);
    MenuItem login;
    login.kind = MenuItem::Kind::toggle;
    login.text = tr("Start at Login");
    login.checked = state.launchAtLogin;
    login.action = MenuAction::toggleLaunchAtLogin;
    items << login;
    MenuItem keepAwake;
    keepAwake.kind = MenuItem::Kind::submenu;
    keepAwake.text = tr("Keep Computer Awake");
    // These entries share one action, so the mode tells them apart, both when one is triggered and
    // in the key MenuView gives it.
    for (KeepAwakeMode mode : allKeepAwakeModes()) {
        MenuItem entry = button(title(mode), MenuAction::chooseKeepAwake);
        entry.kind = MenuItem::Kind::toggle;
        entry.checked = mode == state.keepAwake;
        entry.mode = mode;
        keepAwake.entries << entry;
    }
    items << keepAwake << button(tr("Show Log"), MenuAction::showLog) << separator();

    // Starting counts like running here, so a start that waits for the keyring can be stopped.
    // After a keyring failure Retry is enabled even without a folder, while Start Server needs
    // one; both carry startServer, so in MenuView they are one entry whose label changes.
    if (running || state.server == Server::starting)
        items << button(tr("Stop Server"), MenuAction::stopServer);
    else if (state.server == Server::failed && state.keyringFailed)
        items << button(tr("Retry"), MenuAction::startServer);
    else
        items << button(tr("Start Server"), MenuAction::startServer, state.hasMediaRoot);
    items << button(tr("Quit Telvane Server"), MenuAction::quit, true, QStringLiteral("Ctrl+Q"));
    return items;
}

} // namespace telvane
