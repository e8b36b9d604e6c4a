#pragma once

#include "app/TrayStation.h"
#include "settings/AppSettings.h"
#include "windows/WindowRequest.h"

#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace telvane {

class RemoteStation;
class ServerManager;

// The composition root's model side: the one settings model, the one supervisor made on first
// use, the station the views show (that supervisor's, or one supervised elsewhere), and the
// decisions taken at launch, reopen and quit.
class AppDelegate : public QObject
{
    Q_OBJECT

public:
    using ServerFactory = std::function<std::unique_ptr<ServerManager>(AppSettings&)>;

    // What launching does, from how the application was started and what is configured.
    struct LaunchPlan
    {
        bool startServer = false;
        bool showWindow = false;
        friend bool operator==(const LaunchPlan&, const LaunchPlan&) = default;
    };
    static LaunchPlan launchPlan(bool launchedAtLogin, bool hasMediaRoot);
    // Whether the login item started this process: it passes --autostart.
    static bool launchedByLoginItem(const QStringList& arguments);

    // `makeServer` absent: the supervisor with the Linux backends.
    explicit AppDelegate(const SettingsPlatform& platform, ServerFactory makeServer = {},
                         QObject* parent = nullptr);
    ~AppDelegate() override;

    AppSettings& settings() { return m_settings; }
    // The station the menu, the tray, the notifications and the windows show.
    TrayStation& station() { return m_station; }
    // The supervisor of this process, made on first use; the views see it once supervise() is
    // called.
    ServerManager& server();
    bool hasServer() const { return bool(m_server); }
    // This process supervises the station: the views show its own supervisor.
    void supervise();
    // Another process supervises: the views show `station`, and the supervisor made here, which
    // has started nothing, goes.
    void follow(RemoteStation& station);
    bool launchedAtLogin() const { return m_launchedAtLogin; }

    // Shows the main window when launching or reopening asks for it: in this process or in the
    // windows process. Until it is set, none is shown.
    using WindowOpener = std::function<void(const WindowRequest&)>;
    void setWindowOpener(WindowOpener open) { m_openWindow = std::move(open); }

    // The login item starts the application with --autostart.
    void applicationWillFinishLaunching(const QStringList& arguments);
    // `canShowMenu`: whether the menu is reachable without a window (a tray is there). A
    // process that follows another's station starts no server: that one's supervisor decides.
    // `activationToken`: the launch's, for a window shown now.
    void applicationDidFinishLaunching(bool canShowMenu = true,
                                       const QString& activationToken = {});
    // The user opened the running application again: bring up the main window, with the later
    // launch's activation token when it handed one over.
    bool applicationShouldHandleReopen(const QString& activationToken = {});
    // Asks the server to stop without waiting, so that the quit's own work runs meanwhile.
    void applicationBeginsTerminating();
    // Stops the server and waits for it, once however often it is called.
    void applicationWillTerminate();

private:
    AppSettings m_settings;
    ServerFactory m_makeServer;
    WindowOpener m_openWindow;
    std::unique_ptr<ServerManager> m_server;
    TrayStation m_station;
    bool m_launchedAtLogin = false;
    bool m_terminated = false;
};

} // namespace telvane
