#pragma once

#include "app/MenuModel.h"
#include "windows/WindowRequest.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QMenu;
class QWidget;

namespace telvane {

class AppSettings;
class Station;
class Workspace;

// The application menu shown by the tray icon (and, where there is no tray, by the main
// window's menu button). It redraws whenever a model property it reads changes.
class MenuView : public QObject
{
    Q_OBJECT

public:
    // `quit`: stops the server and ends the application.
    MenuView(AppSettings& settings, Station& server, Workspace* workspace,
             std::function<void()> quit, QObject* parent = nullptr);
    ~MenuView() override;

    // Shows the windows the menu's entries ask for: in this process, or in the windows process.
    // Until it is set, those entries do nothing.
    using WindowOpener = std::function<void(const WindowRequest&)>;
    void setWindowOpener(WindowOpener open) { m_openWindow = std::move(open); }

    QMenu* menu() const { return m_menu.get(); }
    MenuModel::State state() const { return stateOf(m_settings, &m_server); }
    // What the menu reads from the models; a server not made yet counts as stopped.
    static MenuModel::State stateOf(const AppSettings& settings, Station* server);
    // The items of the menu as it is shown now.
    QList<MenuItem> items() const { return m_items; }

    void trigger(const MenuItem& item);
    // What choosing the item with `action` does, for the places outside the menu that offer it.
    std::function<void()> action(MenuAction action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    // An entry's identity across rebuilds: its action, or its place among the lines of its kind.
    static QString keyOf(const MenuItem& item, int ordinal);
    void update(QMenu* menu, const QList<MenuItem>& items, const QString& prefix);
    QAction* makeAction(QMenu* menu, const MenuItem& item, const QString& key);
    static void keepOnScreen(QMenu* menu);
    void offerShortcuts(QWidget* window);

    AppSettings& m_settings;
    Station& m_server;
    Workspace* m_workspace;
    std::function<void()> m_quit;
    WindowOpener m_openWindow;
    std::unique_ptr<QMenu> m_menu;
    QList<MenuItem> m_items;
    QHash<QString, QAction*> m_actions;
    QHash<QString, MenuItem> m_shown;
    // The entries with a shortcut, which work from every window of the application.
    QList<QPointer<QAction>> m_windowActions;
    bool m_rebuildPending = false;
};

} // namespace telvane
