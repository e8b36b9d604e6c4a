/*
 * Keeps a live QMenu in step with the settings and the station, and carries out what the user
 * picks from it. Change signals lead to one queued rebuild, which takes a snapshot, lets MenuModel
 * turn it into items and fits the existing entries to them by key. m_actions maps a key to its
 * entry and m_shown maps it to the item last displayed, which is where a click is looked up. The
 * open and quit entries are also added to the application's windows, so that their shortcuts work
 * there. The settings and the station must outlive this object.
 */
#include "app/MenuView.h"

#include "platform/Workspace.h"
#include "screens/widgets/LiteralLabel.h"
#include "settings/AppSettings.h"
#include "supervision/KeepAwake.h"
#include "supervision/Station.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QScreen>
#include <qcorotask.h>

namespace telvane {

MenuView::MenuView(AppSettings& settings, Station& server, Workspace* workspace,
                   std::function<void()> quit, QObject* parent)
    : QObject(parent), m_settings(settings), m_server(server), m_workspace(workspace),
      m_quit(std::move(quit)), m_menu(std::make_unique<QMenu>())
{
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::folderOnlineChanged,
                        &AppSettings::remountURLChanged, &AppSettings::ftpChanged,
                        &AppSettings::launchAtLoginChanged, &AppSettings::keepAwakeChanged})
        connect(&m_settings, signal, this, &MenuView::scheduleRebuild);
    for (auto signal : {&Station::statusChanged, &Station::keepingAwakeChanged,
                        &Station::addressChanged, &Station::powerSourceChanged})
        connect(&m_server, signal, this, &MenuView::scheduleRebuild);
    // The first build runs at once, so the menu is filled from the start. It also reaches windows
    // that exist already; the filter installed next catches those shown later.
    rebuild();
    qApp->installEventFilter(this);
}

MenuView::~MenuView()
{
    // The application object may be gone first, and then there is no filter left to remove.
    if (qApp)
        qApp->removeEventFilter(this);
}

MenuModel::State MenuView::stateOf(const AppSettings& settings, Station* server)
{
    MenuModel::State state;
    // Without a server the state reads as stopped, and the fields taken from it below keep their
    // defaults.
    const Station::Status status = server ? server->status() : Station::Status::stopped();
    switch (status.kind()) {
    case Station::Status::Kind::stopped:
        state.server = MenuModel::Server::stopped;
        break;
    case Station::Status::Kind::starting:
        state.server = MenuModel::Server::starting;
        break;
    case Station::Status::Kind::running:
        state.server = MenuModel::Server::running;
        break;
    case Station::Status::Kind::failed:
        state.server = MenuModel::Server::failed;
        state.failureMessage = status.message();
        break;
    }
    if (server) {
        state.waitingForKeyring = server->keyringWait() == Station::KeyringWait::waiting;
        state.keyringFailed = server->keyringWait() == Station::KeyringWait::failed;
    }
    state.mediaRoot = settings.mediaRoot();
    state.hasMediaRoot = settings.hasMediaRoot();
    state.folderOnline = settings.folderOnline();
    state.hasRemountURL = settings.remountURL().has_value();
    state.folderName = settings.folderName();
    state.ftpHost = settings.ftpHost();
    state.launchAtLogin = settings.launchAtLogin();
    state.keepAwake = settings.keepAwake();
    if (server) {
        state.keepingAwake = server->keepingAwake();
        state.hasBattery = server->hasBattery();
        state.lanURL = server->lanURL();
    }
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
    // Cleared first, so a change that arrives during the rebuild queues another one.
    m_rebuildPending = false;
    m_items = MenuModel::items(state());
    update(m_menu.get(), m_items, QString());
    m_windowActions.clear();
    // Both are plain buttons at the top level, so keyOf() ignores the ordinal and the key has no
    // prefix: openApp has the value 3 and gives "action3/".
    for (MenuAction shortcutAction : {MenuAction::openApp, MenuAction::quit}) {
        MenuItem item;
        item.kind = MenuItem::Kind::button;
        item.action = shortcutAction;
        m_windowActions << m_actions.value(keyOf(item, 0));
    }
    for (QAction* action : std::as_const(m_windowActions))
        if (action)
            action->setShortcutContext(Qt::ApplicationShortcut);
    for (QWidget* window : QApplication::topLevelWidgets())
        offerShortcuts(window);
    // An open menu may have grown by a line and now reach past the screen's edge.
    if (m_menu->isVisible())
        keepOnScreen(m_menu.get());
}

// A key must stay the same across rebuilds for its entry to be reused. Texts, separators and
// submenus go by their place among their kind. Commands go by action and mode, so a button that
// moves or is relabelled, as from Start Server to Retry, keeps its entry. Two items with the same
// action and mode in one menu would collide on one entry.
QString MenuView::keyOf(const MenuItem& item, int ordinal)
{
    switch (item.kind) {
    case MenuItem::Kind::text:
        return QStringLiteral("text%1").arg(ordinal);
    case MenuItem::Kind::separator:
        return QStringLiteral("separator%1").arg(ordinal);
    case MenuItem::Kind::submenu:
        return QStringLiteral("submenu%1").arg(ordinal);
    case MenuItem::Kind::button:
    case MenuItem::Kind::toggle:
        break;
    }
    return QStringLiteral("action%1/%2")
        .arg(int(item.action))
        .arg(item.mode ? rawText(*item.mode) : QString());
}

void MenuView::update(QMenu* menu, const QList<MenuItem>& items, const QString& prefix)
{
    // Entries are kept and changed in place, so that an open menu keeps its entries and size;
    // one that has no item now is only hidden, ready to come back in its place.
    QList<QAction*> wanted;
    QHash<MenuItem::Kind, int> ordinals;
    for (const MenuItem& item : items) {
        // The hash starts each kind at 0, so the status and awake lines alone are text0 and text1.
        // When the offline line comes between them, it takes over text1 and the awake line becomes
        // text2.
        const QString key = prefix + keyOf(item, ordinals[item.kind]++);
        QAction* action = m_actions.value(key);
        if (!action) {
            action = makeAction(menu, item, key);
            m_actions.insert(key, action);
        }
        // Stored on each pass, also for an entry that is kept, since the click handler reads the
        // item from here.
        m_shown.insert(key, item);
        action->setVisible(true);
        // Every line is shown as it is: a path, a folder's name or a failure message may hold
        // an "&", which would otherwise mark a mnemonic and vanish.
        if (item.kind == MenuItem::Kind::submenu) {
            action->setText(literalLabel(item.text));
            // The submenu's key becomes the prefix, such as "submenu0/", so its entries can't
            // clash with the main menu's keys.
            update(action->menu(), item.entries, key + QLatin1Char('/'));
        } else if (item.kind != MenuItem::Kind::separator) {
            action->setText(literalLabel(item.text));
            action->setEnabled(item.enabled);
            action->setCheckable(item.kind == MenuItem::Kind::toggle);
            // setChecked() emits toggled, not triggered, so bringing the mark up to date runs no
            // command.
            action->setChecked(item.checked);
            action->setShortcut(QKeySequence(item.shortcut));
        }
        wanted << action;
    }
    // Brings the wanted entries to the front in their order. The list is read anew each time
    // because an insertion shifts it: with A, B, C present and A, C wanted, C is moved before B at
    // index 1, giving A, C, B, and the loop below hides B.
    for (int i = 0; i < wanted.size(); ++i) {
        const QList<QAction*> present = menu->actions();
        if (i < present.size() && present.at(i) == wanted.at(i))
            continue;
        // Moves an entry that is already there.
        menu->insertAction(i < present.size() ? present.at(i) : nullptr, wanted.at(i));
    }
    for (QAction* action : menu->actions())
        if (!wanted.contains(action))
            action->setVisible(false);
}

QAction* MenuView::makeAction(QMenu* menu, const MenuItem& item, const QString& key)
{
    if (item.kind == MenuItem::Kind::submenu)
        return (new QMenu(item.text, menu))->menuAction();
    auto* action = new QAction(menu);
    if (item.mode) {
        // The entries of one choice are one-of-many: radio items of one exclusive group, as a
        // Linux menu shows them.
        auto* group = menu->findChild<QActionGroup*>(QString(), Qt::FindDirectChildrenOnly);
        if (!group)
            group = new QActionGroup(menu);
        group->setExclusive(true);
        action->setActionGroup(group);
    }
    if (item.kind == MenuItem::Kind::separator) {
        action->setSeparator(true);
    } else if (item.kind != MenuItem::Kind::text) {
        // The item as the menu shows it now, not as it was when the entry was made.
        connect(action, &QAction::triggered, this, [this, key] { trigger(m_shown.value(key)); });
    }
    return action;
}

void MenuView::keepOnScreen(QMenu* menu)
{
    const QScreen* screen = menu->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    QRect frame(menu->pos(), menu->sizeHint());
    // On a screen 1080 high, a menu 300 high at y 900 ends at 1199 and is moved up to 780. Top and
    // left are corrected last, so a menu larger than the screen keeps its beginning visible.
    if (frame.bottom() > available.bottom())
        frame.moveBottom(available.bottom());
    if (frame.right() > available.right())
        frame.moveRight(available.right());
    if (frame.top() < available.top())
        frame.moveTop(available.top());
    if (frame.left() < available.left())
        frame.moveLeft(available.left());
    menu->setGeometry(frame);
}

void MenuView::offerShortcuts(QWidget* window)
{
    // The tray's menu is no window of the application, so its shortcuts would reach nothing:
    // every titled window carries them as well.
    if (!window->isWindow() || qobject_cast<QMenu*>(window))
        return;
    const Qt::WindowType type = window->windowType();
    if (type != Qt::Window && type != Qt::Dialog)
        return;
    // A window is offered these again at each rebuild and each show; the test leaves alone one
    // that has them.
    for (QAction* action : std::as_const(m_windowActions))
        if (action && !window->actions().contains(action))
            window->addAction(action);
}

bool MenuView::eventFilter(QObject* watched, QEvent* event)
{
    // A window need not exist when the menu is built, so it is caught as it is shown. The event is
    // merely observed and still reaches its receiver.
    if (event->type() == QEvent::Show && watched->isWidgetType())
        offerShortcuts(static_cast<QWidget*>(watched));
    return QObject::eventFilter(watched, event);
}

std::function<void()> MenuView::action(MenuAction action)
{
    // The callable may outlive this object, so it holds a QPointer and does nothing once the
    // object is gone. Its item carries no mode, so chooseKeepAwake has no effect through here.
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
    const auto open = [this](const WindowRequest& request) {
        if (m_openWindow)
            m_openWindow(request);
    };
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
        open(WindowRequest::mainWindow());
        break;
    case MenuAction::openAdmin:
        open(WindowRequest::pageWindow(QStringLiteral("admin")));
        break;
    case MenuAction::openPlayer:
        open(WindowRequest::pageWindow(QStringLiteral("player")));
        break;
    case MenuAction::openUpload:
        open(WindowRequest::pageWindow(QStringLiteral("admin/upload")));
        break;
    case MenuAction::openFind:
        open(WindowRequest::pageWindow(QStringLiteral("admin/find")));
        break;
    case MenuAction::openFolder:
        // The server may have moved the library in its own configuration.
        m_settings.syncFromServerConfig();
        if (const std::optional<QString> root = m_settings.mediaRoot(); root && m_workspace)
            m_workspace->openUrl(QUrl::fromLocalFile(*root));
        break;
    case MenuAction::changeFolder:
        open(WindowRequest::mainWindow(AppRouter::Page::setup()));
        break;
    case MenuAction::openSettings:
        open(WindowRequest::mainWindow(AppRouter::Page::settings()));
        break;
    case MenuAction::toggleLaunchAtLogin:
        // Flips the stored setting, not the entry's check mark, which a click has already changed.
        m_settings.setLaunchAtLogin(!m_settings.launchAtLogin());
        break;
    case MenuAction::chooseKeepAwake:
        if (item.mode) {
            m_settings.setKeepAwake(*item.mode);
            // A station supervised by another process takes the mode over from the file.
            m_server.reload();
        }
        break;
    case MenuAction::showLog:
        if (m_workspace)
            m_workspace->openUrl(QUrl::fromLocalFile(m_settings.logFile()));
        break;
    case MenuAction::stopServer:
        m_server.stop();
        break;
    case MenuAction::startServer:
        m_server.start();
        break;
    case MenuAction::quit:
        if (m_quit)
            m_quit();
        break;
    }
}

} // namespace telvane
