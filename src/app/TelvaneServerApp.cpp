#include "app/TelvaneServerApp.h"

#include "app/AppDelegate.h"
#include "app/MenuView.h"
#include "app/SingleInstance.h"
#include "app/StationNotifier.h"
#include "app/TrayClick.h"
#include "app/TrayIconView.h"
#include "app/WindowsProcess.h"
#include "platform/AutostartLoginItem.h"
#include "platform/DesktopSession.h"
#include "platform/DesktopWorkspace.h"
#include "platform/FreedesktopNotifications.h"
#include "platform/LibsecretStore.h"
#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/TrayWatch.h"
#include "platform/WindowActivation.h"
#include "screens/widgets/ScreenStyle.h"
#include "shell/AccessibleControls.h"
#include "station/PreferenceReload.h"
#include "station/QuitSignals.h"
#include "station/RemoteStation.h"
#include "station/SettingsBackends.h"
#include "station/StationBus.h"
#include "supervision/ServerManager.h"

#include <QApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

namespace telvane {

TelvaneServerApp::TelvaneServerApp(const QStringList& arguments,
                                   std::unique_ptr<SecretStore> secretStore, QObject* parent)
    : QObject(parent), m_arguments(arguments), m_secretStore(std::move(secretStore))
{}

TelvaneServerApp::~TelvaneServerApp()
{
    m_windows.reset();
    // The tray, the notifications and the menu refer to the models: they go first.
    m_stationBus.reset();
    m_stationNotifier.reset();
    m_trayWatch.reset();
    m_trayIcon.reset();
    m_tray.reset();
    m_menu.reset();
    m_delegate.reset();
    m_remoteStation.reset();
}

int TelvaneServerApp::run()
{
    const bool autostart = AppDelegate::launchedByLoginItem(m_arguments);
    const QString launchToken = WindowActivation::takeLaunchToken();
    m_instance = std::make_unique<SingleInstance>();
    // A launch by the login item while the application runs has nothing to show.
    if (m_instance->claim(!autostart, launchToken) == SingleInstance::Role::secondary)
        return 0;

    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new ScreenStyle);
    AccessibleControls::install();
    m_signals = std::make_unique<QuitSignals>();
    connect(m_signals.get(), &QuitSignals::quitRequested, this, &TelvaneServerApp::quit);

    m_workspace = std::make_unique<DesktopWorkspace>();
    if (!m_secretStore)
        m_secretStore = std::make_unique<LibsecretStore>();
    m_loginItem = std::make_unique<AutostartLoginItem>();
    m_backends = std::make_unique<SettingsBackends>(m_secretStore.get());
    m_delegate =
        std::make_unique<AppDelegate>(m_backends->platform(m_workspace.get(), m_loginItem.get()));
    m_delegate->applicationWillFinishLaunching(m_arguments);

    m_windows = std::make_unique<WindowsProcess>();
    m_delegate->setWindowOpener(
        [this](const WindowRequest& request) { m_windows->request(request); });
    connect(m_windows.get(), &WindowsProcess::quitRequested, this, &TelvaneServerApp::quit);
    connect(m_windows.get(), &WindowsProcess::startRequested, this,
            [this] { m_delegate->station().start(); });
    connect(m_windows.get(), &WindowsProcess::settingsChanged, this,
            &TelvaneServerApp::readSettingsAgain);
    // And the other way: a change from the menu reaches the settings screen.
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::launchAtLoginChanged,
                        &AppSettings::keepAwakeChanged})
        connect(&m_delegate->settings(), signal, this, [this] {
            if (!m_readingSettings)
                m_windows->tellSettingsChanged();
        });
    // The toolkit looks for a StatusNotifier host once, when it first makes or asks for a tray
    // icon, and keeps that answer: it is asked only once a tray is known to be there.
    m_trayWatch = std::make_unique<TrayWatch>();
    const bool trayAvailable = m_trayWatch->available();
    connect(m_trayWatch.get(), &TrayWatch::appeared, this, [this] {
        if (m_tray || m_quitting)
            return;
        m_windows->setTrayPresent(true);
        showTray();
    });
    m_windows->setTrayPresent(trayAvailable);
    // The icon is shown first, as soon as it can say what the server does; the menu, the
    // notifications and the desktop's own services follow in the same turn, before any event
    // could need them.
    if (trayAvailable)
        showTray();
    m_menu = std::make_unique<MenuView>(m_delegate->settings(), m_delegate->station(),
                                        m_workspace.get(), [this] { quit(); });
    m_menu->setWindowOpener([this](const WindowRequest& request) { m_windows->request(request); });
    // Without a tray the main window carries the menu: the windows process makes its own.
    if (m_tray)
        m_tray->setContextMenu(m_menu->menu());
    m_desktopNotifications = std::make_unique<FreedesktopNotifications>(
        QDBusConnection::sessionBus(), QStringLiteral("Telvane Server"),
        QStringLiteral("telvane-server"));
    m_stationNotifier = std::make_unique<StationNotifier>(
        m_delegate->settings(), m_delegate->station(), *m_desktopNotifications,
        StationNotifier::Actions{
            [this](const QString& activationToken) {
                m_windows->request(WindowRequest::mainWindow(std::nullopt, activationToken));
            },
            m_menu->action(MenuAction::showLog), m_menu->action(MenuAction::reconnectFolder)},
        m_delegate->launchedAtLogin());
    // The settings that could not be read are told once, also when no window opens at start.
    if (const auto& unreadable = m_delegate->settings().unreadableStore())
        m_desktopNotifications->show(QStringLiteral("settings"),
                                     {unreadable->summary(), unreadable->body(), {}});
    m_backends->notifications().followDesktopServices();
    // Loading the picture takes the SVG icon engine; no window is shown before this point.
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/telvane-server.svg")));

    connect(m_instance.get(), &SingleInstance::reopenRequested, this,
            [this](const QString& activationToken) {
                m_delegate->applicationShouldHandleReopen(activationToken);
            });
    // The end of the session ends the event loop; the server is stopped on the way out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &TelvaneServerApp::shutDown);

    // One station, one supervisor: this process supervises only once it has the station's
    // name on the session bus, so that the command line reaches it; a service that has the name
    // already keeps it, and the tray follows that one. No server is started before the answer,
    // which the icon does not wait for.
    claimStation([this, trayAvailable, launchToken](bool supervises) {
        if (!supervises)
            followStation();
        // The launch's token is for a window shown now, or for none.
        m_delegate->applicationDidFinishLaunching(trayAvailable, launchToken);
    });
    return QApplication::exec();
}

void TelvaneServerApp::claimStation(std::function<void(bool supervises)> then)
{
    m_stationBus =
        std::make_unique<StationBus>(m_delegate->station(), m_delegate->settings(), [this] {
            reloadPreferences(m_delegate->settings());
            // The command line may have set or moved a secret meanwhile.
            m_delegate->settings().readEverySecretAgain();
        });
    connect(m_stationBus.get(), &StationBus::claimAnswered, this,
            [this, then = std::move(then)](bool supervises) {
                if (!supervises) {
                    // Withdrawn from the bus already; it goes once its signal has been told.
                    m_stationBus.release()->deleteLater();
                }
                if (!m_quitting)
                    then(supervises);
            });
    m_stationBus->claimLater(QDBusConnection::sessionBus());
}

void TelvaneServerApp::followStation()
{
    if (!m_remoteStation) {
        m_remoteStation =
            std::make_unique<RemoteStation>(QDBusConnection::sessionBus(), &m_delegate->settings());
        m_delegate->station().setStartUnsupervised([this] { superviseOnStart(); });
    }
    m_delegate->follow(*m_remoteStation);
}

void TelvaneServerApp::superviseOnStart()
{
    // A claim already under way answers this Start too.
    if (m_stationBus)
        return;
    claimStation([this](bool supervises) {
        if (!supervises) {
            // The service came back meanwhile: the Start is its to do.
            followStation();
            m_delegate->station().start();
            return;
        }
        m_delegate->supervise();
        // It would only follow this process from now on.
        m_remoteStation.reset();
        m_delegate->server().start(true);
    });
}

void TelvaneServerApp::quit()
{
    if (m_quitting)
        return;
    shutDown();
    QCoreApplication::quit();
}

void TelvaneServerApp::shutDown()
{
    m_quitting = true;
    // The server ends while the desktop's things go. The icon goes at once, and nothing redraws
    // it, rebuilds the menu or posts a notification for the server's stop on the way out.
    m_delegate->applicationBeginsTerminating();
    m_stationNotifier.reset();
    m_trayIcon.reset();
    m_tray.reset();
    // The windows end at once, side by side with the server's stop.
    m_windows->quit(0);
    m_delegate->applicationWillTerminate();
    m_windows->quit();
}

void TelvaneServerApp::readSettingsAgain()
{
    // The secrets follow the station's Reload, which a Save that needs them sends. What is taken
    // over here is no news for the windows process, which wrote it.
    m_readingSettings = true;
    reloadPreferences(m_delegate->settings());
    m_delegate->settings().readDesktopSettingsAgain();
    m_readingSettings = false;
}

void TelvaneServerApp::leftClick()
{
    const WindowsProcess::MainWindow window = m_windows->mainWindow();
    switch (TrayClick::leftClick(DesktopSession::isWayland(),
                                 window != WindowsProcess::MainWindow::hidden,
                                 window == WindowsProcess::MainWindow::active)) {
    case TrayClick::Action::openMenu:
        m_menu->menu()->popup(QCursor::pos());
        break;
    case TrayClick::Action::showWindow:
        m_menu->action(MenuAction::openApp)();
        break;
    case TrayClick::Action::hideWindow:
        m_windows->request(WindowRequest::hideMainWindow());
        break;
    }
}

void TelvaneServerApp::showTray()
{
    m_tray = std::make_unique<QSystemTrayIcon>();
    // A StatusNotifier host finds the icons by name when they are installed; an XEmbed tray
    // gets them drawn in the palette's text colour.
    m_trayIcon = std::make_unique<TrayIconView>(*m_tray, m_delegate->settings(),
                                                m_trayWatch->statusNotifierWatcherPresent());
    connect(m_tray.get(), &QSystemTrayIcon::activated, this,
            [this](QSystemTrayIcon::ActivationReason reason) {
                if (reason == QSystemTrayIcon::Trigger)
                    leftClick();
            });
    m_tray->show();
    // The icon follows the station once it is up: which process supervises it is known only
    // once the bus has answered, and the supervisor's desktop services (the system bus, the
    // power source, the announcement) take a few milliseconds the icon need not wait for.
    m_trayIcon->follow(m_delegate->station());
    // The menu goes to the tray after the icon too: exporting it over D-Bus takes a few
    // milliseconds, and it is asked for only when it is opened. At start it is made later.
    if (m_menu)
        m_tray->setContextMenu(m_menu->menu());
}

} // namespace telvane
