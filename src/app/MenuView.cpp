#include "app/MenuView.h"

#include "platform/Workspace.h"
#include "settings/AppSettings.h"
#include "supervision/KeepAwake.h"
#include "supervision/ServerManager.h"
#include "windows/AppWindow.h"
#include "windows/PageWindows.h"
#include "windows/ServerUrls.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <qcorotask.h>

namespace telvane {

MenuView::MenuView(AppSettings& settings, ServerManager& server, Workspace* workspace,
                   std::function<void()> quit, QObject* parent)
    : QObject(parent), m_settings(settings), m_server(server), m_workspace(workspace),
      m_quit(std::move(quit)), m_menu(std::make_unique<QMenu>())
{
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
                        &AppSettings::remountURLChanged, &AppSettings::ftpChanged,
                        &AppSettings::launchAtLoginChanged, &AppSettings::keepAwakeChanged})
        connect(&m_settings, signal, this, &MenuView::scheduleRebuild);
    for (auto signal : {&ServerManager::statusChanged, &ServerManager::keepingAwakeChanged,
                        &ServerManager::addressChanged, &ServerManager::powerSourceChanged})
        connect(&m_server, signal, this, &MenuView::scheduleRebuild);
    rebuild();
}

MenuView::~MenuView() = default;

MenuModel::State MenuView::stateOf(const AppSettings& settings, ServerManager& server)
{
    MenuModel::State state;
    const ServerManager::Status status = server.status();
    switch (status.kind()) {
    case ServerManager::Status::Kind::stopped:
        state.server = MenuModel::Server::stopped;
        break;
    case ServerManager::Status::Kind::starting:
        state.server = MenuModel::Server::starting;
        break;
    case ServerManager::Status::Kind::running:
        state.server = MenuModel::Server::running;
        break;
    case ServerManager::Status::Kind::failed:
        state.server = MenuModel::Server::failed;
        state.failureMessage = status.message();
        break;
    }
    state.mediaRoot = settings.mediaRoot();
    state.hasMediaRoot = settings.hasMediaRoot();
    state.folderOnline = settings.folderOnline();
    state.hasRemountURL = settings.remountURL().has_value();
    state.folderName = settings.folderName();
    state.ftpHost = settings.ftp().host;
    state.launchAtLogin = settings.launchAtLogin();
    state.keepAwake = settings.keepAwake();
    state.keepingAwake = server.keepingAwake();
    state.hasBattery = server.power().hasBattery();
    state.lanURL = server.lanURL();
    return state;
}

void MenuView::scheduleRebuild()
{
    // Rebuilt on the next turn of the loop: a change often comes from one of the menu's own
    // actions, which must not be deleted while it is being triggered.
    if (m_rebuildPending)
        return;
    m_rebuildPending = true;
    QMetaObject::invokeMethod(this, &MenuView::rebuild, Qt::QueuedConnection);
}

void MenuView::rebuild()
{
    m_rebuildPending = false;
    m_items = MenuModel::items(state());
    for (QMenu* submenu : m_menu->findChildren<QMenu*>(Qt::FindDirectChildrenOnly))
        submenu->deleteLater();
    m_menu->clear();
    fill(m_menu.get(), m_items);
}

void MenuView::fill(QMenu* menu, const QList<MenuItem>& items)
{
    for (const MenuItem& item : items) {
        switch (item.kind) {
        case MenuItem::Kind::separator:
            menu->addSeparator();
            continue;
        case MenuItem::Kind::submenu: {
            auto* submenu = new QMenu(item.text, menu);
            fill(submenu, item.entries);
            menu->addMenu(submenu);
            continue;
        }
        case MenuItem::Kind::text:
        case MenuItem::Kind::button:
        case MenuItem::Kind::toggle:
            break;
        }
        QAction* action = menu->addAction(item.text);
        action->setEnabled(item.enabled);
        if (item.kind == MenuItem::Kind::toggle) {
            action->setCheckable(true);
            action->setChecked(item.checked);
        }
        if (!item.shortcut.isEmpty())
            action->setShortcut(QKeySequence(item.shortcut));
        if (item.kind != MenuItem::Kind::text)
            connect(action, &QAction::triggered, this, [this, item] { trigger(item); });
    }
}

std::function<void()> MenuView::action(MenuAction action)
{
    return [self = QPointer<MenuView>(this), action] {
        if (!self)
            return;
        MenuItem item;
        item.action = action;
        self->trigger(item);
    };
}

void MenuView::trigger(const MenuItem& item)
{
    const QUrl base = m_server.localURL();
    switch (item.action) {
    case MenuAction::none:
        break;
    case MenuAction::reconnectFolder:
        QCoro::connect(m_settings.reconnectVideoFolder(), this, [](bool) {});
        break;
    case MenuAction::copyAddress:
        QGuiApplication::clipboard()->setText(m_server.lanURL());
        break;
    case MenuAction::openApp:
        AppWindow::shared().show(m_settings, m_server);
        break;
    case MenuAction::openAdmin:
        PageWindows::shared().open(serverPageUrl(base, QStringLiteral("admin")));
        break;
    case MenuAction::openPlayer:
        PageWindows::shared().open(serverPageUrl(base, QStringLiteral("player")));
        break;
    case MenuAction::openUpload:
        PageWindows::shared().open(serverPageUrl(base, QStringLiteral("admin/upload")));
        break;
    case MenuAction::openFind:
        PageWindows::shared().open(serverPageUrl(base, QStringLiteral("admin/find")));
        break;
    case MenuAction::openFolder:
        // The server may have moved the library in its own configuration.
        m_settings.syncFromServerConfig();
        if (const std::optional<QString> root = m_settings.mediaRoot(); root && m_workspace)
            m_workspace->openUrl(QUrl::fromLocalFile(*root));
        break;
    case MenuAction::changeFolder:
        AppWindow::shared().show(m_settings, m_server, AppRouter::Page::setup());
        break;
    case MenuAction::openSettings:
        AppWindow::shared().show(m_settings, m_server, AppRouter::Page::settings());
        break;
    case MenuAction::toggleLaunchAtLogin:
        m_settings.setLaunchAtLogin(!m_settings.launchAtLogin());
        break;
    case MenuAction::chooseKeepAwake:
        if (item.mode)
            m_settings.setKeepAwake(*item.mode);
        break;
    case MenuAction::showLog:
        if (m_workspace)
            m_workspace->openUrl(QUrl::fromLocalFile(m_settings.logFile()));
        break;
    case MenuAction::stopServer:
        m_server.stop();
        break;
    case MenuAction::startServer:
        m_server.start(true);
        break;
    case MenuAction::quit:
        if (m_quit)
            m_quit();
        break;
    }
}

} // namespace telvane
