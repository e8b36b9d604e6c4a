#pragma once

#include "app/MenuModel.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QMenu;

namespace telvane {

class AppSettings;
class ServerManager;
class Workspace;

// The application menu shown by the tray icon (and, where there is no tray, by the main
// window's menu button). It redraws whenever a model property it reads changes.
class MenuView : public QObject
{
    Q_OBJECT

public:
    // `quit`: stops the server and ends the application.
    MenuView(AppSettings& settings, ServerManager& server, Workspace* workspace,
             std::function<void()> quit, QObject* parent = nullptr);
    ~MenuView() override;

    QMenu* menu() const { return m_menu.get(); }
    MenuModel::State state() const { return stateOf(m_settings, m_server); }
    // What the menu reads from the models.
    static MenuModel::State stateOf(const AppSettings& settings, ServerManager& server);
    // The items of the menu as it is shown now.
    QList<MenuItem> items() const { return m_items; }

    void trigger(const MenuItem& item);
    // What choosing the item with `action` does, for the places outside the menu that offer it.
    std::function<void()> action(MenuAction action);

private:
    void scheduleRebuild();
    void rebuild();
    void fill(QMenu* menu, const QList<MenuItem>& items);

    AppSettings& m_settings;
    ServerManager& m_server;
    Workspace* m_workspace;
    std::function<void()> m_quit;
    std::unique_ptr<QMenu> m_menu;
    QList<MenuItem> m_items;
    bool m_rebuildPending = false;
};

} // namespace telvane
