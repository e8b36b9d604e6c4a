#pragma once

#include "windows/WindowRequest.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>
#include <vector>

namespace telvane {

class ActivationPolicy;
class AppSettings;
class AutostartLoginItem;
class DesktopWorkspace;
class MenuView;
class SecretStore;
class SettingsBackends;
class RemoteStation;
class TrayStation;
class WebEngineLoader;
class WindowsChannel;
class X11TaskbarHints;

// The windows process: the main window and the page windows, with the web engine and OpenGL,
// for the process in the tray that started it (see WindowsProcess). Its screens drive the
// station over the session bus, whoever supervises it, and share the settings with the tray
// through the preference file and the secret store. It ends when the tray asks or goes, or once
// no window has been open for a while.
class WindowsApp : public QObject
{
    Q_OBJECT

public:
    // How long the process stays after its last window closed, for a window asked for again
    // soon; TELVANE_WINDOWS_IDLE_MS sets another.
    static constexpr int kIdleMs = 60000;
    // How long a request waits at most for the station's first answer on the bus.
    static constexpr int kStationWaitMs = 2000;

    // `executable`: the application's own program, which the login item starts.
    WindowsApp(QString executable, std::unique_ptr<SecretStore> secretStore,
               QObject* parent = nullptr);
    ~WindowsApp() override;

    int run();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void show(const WindowRequest& request);
    // The requests wait until the station's address and token are in: a page loaded before
    // would go to no address, or without the token its server asks of the application.
    bool stationReady() const;
    void showHeldRequests();
    void setTrayPresent(bool present);
    void readSettingsAgain();
    void tellSettingsChanged();
    // After a window closed or opened: the tray hears of the main window, and the idle time
    // starts once none is open.
    void scheduleWindowCheck();
    void checkWindows();
    bool anyWindowOpen() const;

    QString m_executable;
    std::unique_ptr<SecretStore> m_secretStore;
    std::unique_ptr<WindowsChannel> m_channel;
    std::unique_ptr<DesktopWorkspace> m_workspace;
    std::unique_ptr<AutostartLoginItem> m_loginItem;
    std::unique_ptr<SettingsBackends> m_backends;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<RemoteStation> m_station;
    // The station as the windows show it: the one on the bus, whose Start goes to the tray while
    // nobody supervises it.
    std::unique_ptr<TrayStation> m_shownStation;
    std::unique_ptr<WebEngineLoader> m_webEngine;
    std::unique_ptr<X11TaskbarHints> m_taskbarHints;
    std::unique_ptr<ActivationPolicy> m_activationPolicy;
    std::unique_ptr<MenuView> m_menu;
    std::vector<WindowRequest> m_held;
    // The bound on that wait, should the bus never answer.
    QTimer m_stationWait;
    QTimer m_idle;
    QTimer m_settingsNews;
    bool m_windowCheckPending = false;
    bool m_readingSettings = false;
    QString m_mainWindowState;
};

} // namespace telvane
