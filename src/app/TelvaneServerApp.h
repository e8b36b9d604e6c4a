#pragma once

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

class QSystemTrayIcon;

namespace telvane {

class AppDelegate;
class AutostartLoginItem;
class DesktopWorkspace;
class FreedesktopNotifications;
class SecretStore;
class SettingsBackends;
class MenuView;
class QuitSignals;
class RemoteStation;
class SingleInstance;
class StationBus;
class StationNotifier;
class TrayIconView;
class TrayWatch;
class WindowsProcess;

// The application as a whole: one instance per user, the tray icon with the application menu
// (or the main window where there is no tray), and the orderly quit from the menu, SIGTERM,
// SIGINT or the end of the session. Its windows are shown by a process of their own
// (WindowsProcess), so that this one, which lives all day in the tray, never loads the web
// engine or OpenGL.
class TelvaneServerApp : public QObject
{
    Q_OBJECT

public:
    // `secretStore` may have started its search already (see LibsecretStore::startSearch); none
    // means one of its own.
    explicit TelvaneServerApp(const QStringList& arguments,
                              std::unique_ptr<SecretStore> secretStore = {},
                              QObject* parent = nullptr);
    ~TelvaneServerApp() override;

    // Runs the event loop; the process's exit status. A later launch returns 0 at once.
    int run();
    // Stops the server, waits for it, then ends the event loop.
    void quit();

private:
    void showTray();
    void leftClick();
    // Stops the server and takes the tray down, for the menu's quit and the session's end alike.
    void shutDown();
    // The windows process wrote the preference file: what the tray shows follows it.
    void readSettingsAgain();
    // Asks the bus for the station's name: with it this process supervises, and without it
    // follows the process that has it. `then` runs with the answer.
    void claimStation(std::function<void(bool supervises)> then);
    void followStation();
    // Start pressed while the followed station has no supervisor.
    void superviseOnStart();

    QStringList m_arguments;
    std::unique_ptr<SingleInstance> m_instance;
    std::unique_ptr<QuitSignals> m_signals;
    // The platform backends of the settings model; they outlive it.
    std::unique_ptr<DesktopWorkspace> m_workspace;
    std::unique_ptr<WindowsProcess> m_windows;
    std::unique_ptr<SecretStore> m_secretStore;
    std::unique_ptr<AutostartLoginItem> m_loginItem;
    std::unique_ptr<SettingsBackends> m_backends;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<MenuView> m_menu;
    std::unique_ptr<TrayWatch> m_trayWatch;
    std::unique_ptr<QSystemTrayIcon> m_tray;
    std::unique_ptr<TrayIconView> m_trayIcon;
    std::unique_ptr<FreedesktopNotifications> m_desktopNotifications;
    std::unique_ptr<StationNotifier> m_stationNotifier;
    std::unique_ptr<StationBus> m_stationBus;
    std::unique_ptr<RemoteStation> m_remoteStation;
    bool m_quitting = false;
    bool m_readingSettings = false;
};

} // namespace telvane
