/*
 * Decides at launch, reopen and quit what becomes of the server and the main window. The launch
 * arguments must be read first, since the later launch step uses the flag they set. The supervisor
 * is made here on demand or dropped in favour of a remote station, and quitting stops it if there
 * is one.
 */
#include "app/AppDelegate.h"

#include "station/LinuxServerBackends.h"
#include "supervision/ServerManager.h"

namespace telvane {

// A login start with a folder gives {true, false}, a quiet start; a login start without one gives
// {false, true}, so the window still opens.
AppDelegate::LaunchPlan AppDelegate::launchPlan(bool launchedAtLogin, bool hasMediaRoot)
{
    // Only a video folder starts the server on its own; with a web library alone the user starts
    // it from the window.
    return {hasMediaRoot, !(launchedAtLogin && hasMediaRoot)};
}

bool AppDelegate::launchedByLoginItem(const QStringList& arguments)
{
    return arguments.mid(1).contains(QStringLiteral("--autostart"));
}

AppDelegate::AppDelegate(const SettingsPlatform& platform, ServerFactory makeServer,
                         QObject* parent)
    : QObject(parent), m_settings(platform), m_makeServer(std::move(makeServer))
{}

AppDelegate::~AppDelegate() = default;

ServerManager& AppDelegate::server()
{
    if (!m_server)
        m_server = m_makeServer ? m_makeServer(m_settings) : makeLinuxServerManager(m_settings);
    return *m_server;
}

void AppDelegate::supervise()
{
    m_station.supervise(server());
}

void AppDelegate::follow(RemoteStation& station)
{
    // The views' station is switched over before the supervisor it may have been showing is
    // destroyed.
    m_station.follow(station);
    m_server.reset();
}

void AppDelegate::applicationWillFinishLaunching(const QStringList& arguments)
{
    m_launchedAtLogin = launchedByLoginItem(arguments);
}

void AppDelegate::applicationDidFinishLaunching(bool canShowMenu, const QString& activationToken)
{
    const LaunchPlan plan = launchPlan(m_launchedAtLogin, m_settings.hasMediaRoot());
    if (!m_station.following()) {
        supervise();
        if (plan.startServer)
            server().start(true);
    }
    // Without a tray the window is the only way to the menu.
    if ((plan.showWindow || !canShowMenu) && m_openWindow)
        m_openWindow(WindowRequest::mainWindow(std::nullopt, activationToken));
}

bool AppDelegate::applicationShouldHandleReopen(const QString& activationToken)
{
    if (m_openWindow)
        m_openWindow(WindowRequest::mainWindow(std::nullopt, activationToken));
    return false;
}

void AppDelegate::applicationBeginsTerminating()
{
    // Reads m_server rather than server(), which would make a supervisor just to stop it.
    if (m_server && !m_terminated)
        m_server->beginStop();
}

void AppDelegate::applicationWillTerminate()
{
    if (m_terminated)
        return;
    // Set before the blocking stop, so a call that comes in meanwhile returns at once.
    m_terminated = true;
    if (m_server)
        m_server->stopAndWait();
}

} // namespace telvane
