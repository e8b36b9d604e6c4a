/*
 * Runs the process that holds the windows, driven by messages from the tray process. Requests
 * arrive over the channel, wait if the station has not yet answered on the bus, and then open
 * windows. An event filter watches top-level windows; its deferred check reports the main window's
 * state and starts or stops the idle timer. When that timer runs out the process only reports
 * itself idle: it quits when the channel closes. Settings changes travel both ways, with a flag
 * that keeps those read from the tray from being echoed back.
 */
#include "app/WindowsApp.h"

#include "app/MenuView.h"
#include "app/TrayStation.h"
#include "app/WindowsChannel.h"
#include "platform/AutostartLoginItem.h"
#include "platform/DesktopWorkspace.h"
#include "platform/LinuxWorkspaceNotifications.h"
#include "platform/SecretStore.h"
#include "platform/X11TaskbarHints.h"
#include "screens/widgets/ScreenStyle.h"
#include "settings/AppSettings.h"
#include "shell/AccessibleControls.h"
#include "shell/AppWindow.h"
#include "shell/LocalWindows.h"
#include "station/PreferenceReload.h"
#include "station/RemoteStation.h"
#include "station/SettingsBackends.h"
#include "windows/ActivationPolicy.h"
#include "windows/Dock.h"
#include "windows/PageWindows.h"
#include "windows/WebEngineLoader.h"

#include <QApplication>
#include <QDBusConnection>
#include <QEvent>
#include <QIcon>

namespace telvane {

namespace {

// An unset, unreadable or negative value gives the default of 60000 ms. Zero is accepted and makes
// the timer fire as soon as the event loop gets to it.
int idleMs()
{
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("TELVANE_WINDOWS_IDLE_MS", &ok);
    return ok && ms >= 0 ? ms : WindowsApp::kIdleMs;
}

} // namespace

WindowsApp::WindowsApp(QString executable, std::unique_ptr<SecretStore> secretStore,
                       QObject* parent)
    : QObject(parent), m_executable(std::move(executable)), m_secretStore(std::move(secretStore))
{}

WindowsApp::~WindowsApp()
{
    // The windows' web views go before the web engine's profile, which ends with the
    // application object, and before the models they show.
    if (qApp)
        qApp->removeEventFilter(this);
    PageWindows::shared().destroyAll();
    AppWindow::shared().destroyWindow();
    // Users go before what they use: the menu refers to the shown station and the settings, the
    // shown station relays the one on the bus, and that one was given the settings.
    m_menu.reset();
    m_shownStation.reset();
    m_station.reset();
    m_settings.reset();
}

int WindowsApp::run()
{
    // The process has to survive its last window, both before the first request and during the
    // idle time.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setStyle(new ScreenStyle);
    AccessibleControls::install();
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/telvane-server.svg")));

    m_channel = std::make_unique<WindowsChannel>();
    m_workspace = std::make_unique<DesktopWorkspace>();
    m_loginItem = std::make_unique<AutostartLoginItem>(m_executable);
    m_backends = std::make_unique<SettingsBackends>(m_secretStore.get());
    m_settings =
        std::make_unique<AppSettings>(m_backends->platform(m_workspace.get(), m_loginItem.get()));
    m_backends->notifications().followDesktopServices();
    // Whoever supervises the station, the tray process or the service, answers on the bus.
    m_station = std::make_unique<RemoteStation>(QDBusConnection::sessionBus(), m_settings.get());
    // Any of these changes, or the token below, may be the last piece stationReady waits for, and
    // they may come in any order.
    for (auto signal : {&RemoteStation::knownChanged, &RemoteStation::presenceChanged})
        connect(m_station.get(), signal, this, &WindowsApp::showHeldRequests);
    connect(m_station.get(), &Station::appTokenChanged, this, &WindowsApp::showHeldRequests);
    m_stationWait.setSingleShot(true);
    m_stationWait.setInterval(kStationWaitMs);
    // A single-shot timer is no longer active when it fires, so stationReady now answers true and
    // the held requests open whatever the station's state.
    connect(&m_stationWait, &QTimer::timeout, this, [this] {
        qWarning("Telvane Server: the station did not answer on the session bus in time");
        showHeldRequests();
    });
    m_stationWait.start();
    m_shownStation = std::make_unique<TrayStation>();
    m_shownStation->follow(*m_station);
    // With no supervisor on the bus there is nobody to take the command, so Start becomes a
    // message to the tray process.
    m_shownStation->setStartUnsupervised([this] { m_channel->sendStart(); });

    AppWindow::shared().setOpener(m_workspace.get());
    PageWindows::shared().setOpener(m_workspace.get());
    // This program is installed beside the web views' library.
    m_webEngine = std::make_unique<WebEngineLoader>(QCoreApplication::applicationDirPath() +
                                                    QStringLiteral("/libtelvane-webviews.so"));
    AppWindow::shared().setWebViews(m_webEngine.get());
    PageWindows::shared().setWebViews(m_webEngine.get());
    // Passed as a function, since the token is usually not in yet at this point and can change
    // later.
    PageWindows::shared().setAppToken([this] { return m_station->appToken(); });
    // Before any window is shown, so that the first one is already marked for the taskbar.
    m_taskbarHints = std::make_unique<X11TaskbarHints>();
    m_activationPolicy = std::make_unique<ActivationPolicy>(m_taskbarHints.get());
    AppWindow::shared().setActivationPolicy(m_activationPolicy.get());
    PageWindows::shared().setActivationPolicy(m_activationPolicy.get());
    Dock::follow(*m_settings, *m_activationPolicy);

    // The menu for the main window's header where there is no tray, and the shortcuts every
    // window carries. Quitting from here quits the whole application, in the tray process.
    m_menu = std::make_unique<MenuView>(*m_settings, *m_shownStation, m_workspace.get(),
                                        [this] { m_channel->sendQuit(); });
    m_menu->setWindowOpener([this](const WindowRequest& request) { show(request); });

    // The slots use the menu, the activation policy and the shown station, all made above. Input
    // is read only once the event loop runs, so no message comes too early.
    connect(m_channel.get(), &WindowsChannel::requested, this, &WindowsApp::show);
    connect(m_channel.get(), &WindowsChannel::trayPresenceChanged, this,
            &WindowsApp::setTrayPresent);
    connect(m_channel.get(), &WindowsChannel::settingsChanged, this,
            &WindowsApp::readSettingsAgain);
    connect(m_channel.get(), &WindowsChannel::closed, qApp, &QCoreApplication::quit);

    // What the tray shows of the settings follows what is changed here.
    m_settingsNews.setSingleShot(true);
    // A zero interval gathers the signals of one turn of the event loop: a change of both port and
    // folder sends one message, not two.
    m_settingsNews.setInterval(0);
    connect(&m_settingsNews, &QTimer::timeout, m_channel.get(),
            &WindowsChannel::sendSettingsChanged);
    for (auto signal : {&AppSettings::mediaRootChanged, &AppSettings::remountURLChanged,
                        &AppSettings::portChanged, &AppSettings::ftpChanged,
                        &AppSettings::launchAtLoginChanged, &AppSettings::showInDockChanged,
                        &AppSettings::keepAwakeChanged, &AppSettings::keepOriginalsChanged})
        connect(m_settings.get(), signal, this, &WindowsApp::tellSettingsChanged);

    m_idle.setSingleShot(true);
    m_idle.setInterval(idleMs());
    // The id of the last request goes along, so that the receiver can tell whether a request it
    // sent had been read here when the idle time ran out.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        // A request held for the station's answer is a window about to open.
        if (!anyWindowOpen() && m_held.empty())
            m_channel->sendIdle(m_channel->lastRequest());
    });
    qApp->installEventFilter(this);
    // Until the first request arrives, no window is open: a process that never gets one goes.
    m_idle.start();
    return QApplication::exec();
}

void WindowsApp::show(const WindowRequest& request)
{
    m_idle.stop();
    // While older requests are held a new one joins them even if the station is ready, which keeps
    // the windows opening in the order asked.
    if (!m_held.empty() || !stationReady()) {
        m_held.push_back(request);
        return;
    }
    LocalWindows::show(request, *m_settings, *m_shownStation);
    // Needed even if the request opened nothing: the idle timer was stopped above, and the check
    // starts it again.
    scheduleWindowCheck();
}

bool WindowsApp::stationReady() const
{
    // A stopped wait settles the matter for the rest of the run: a station that later leaves the
    // bus does not hold requests back again.
    if (!m_stationWait.isActive())
        return true;
    // A known but absent station is ready at once, since no token will come from it; a present one
    // is ready only with its token.
    return m_station->known() && (!m_station->present() || !m_station->appToken().isEmpty());
}

void WindowsApp::showHeldRequests()
{
    // Ending the wait here, with nothing held, lets later requests open directly.
    if (m_held.empty() && stationReady()) {
        m_stationWait.stop();
        return;
    }
    if (!stationReady())
        return;
    m_stationWait.stop();
    // The list is emptied before the first window opens, so a request arriving meanwhile is not
    // added to the list being walked.
    for (const WindowRequest& request : std::exchange(m_held, {}))
        LocalWindows::show(request, *m_settings, *m_shownStation);
    scheduleWindowCheck();
}

void WindowsApp::setTrayPresent(bool present)
{
    m_activationPolicy->setTrayPresent(present);
    // The main window carries the menu only while there is no tray to offer it.
    AppWindow::shared().setApplicationMenu(present ? nullptr : m_menu->menu());
    Dock::update(*m_activationPolicy);
}

void WindowsApp::readSettingsAgain()
{
    // Taken over from the file the tray wrote; that is no news for the tray.
    m_readingSettings = true;
    // The flag works because the settings' signals run their slots directly, within these two
    // calls. News already scheduled before them is still sent.
    reloadPreferences(*m_settings);
    m_settings->readDesktopSettingsAgain();
    m_readingSettings = false;
}

void WindowsApp::tellSettingsChanged()
{
    if (!m_readingSettings)
        m_settingsNews.start();
}

bool WindowsApp::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Close:
    case QEvent::WindowStateChange:
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Child widgets get the same events in great numbers; only top-level windows matter here.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
            scheduleWindowCheck();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void WindowsApp::scheduleWindowCheck()
{
    if (m_windowCheckPending)
        return;
    m_windowCheckPending = true;
    // The filter sees an event before its window does: at a Close the window is still visible.
    // Queued, the check reads the state afterwards, and the pending flag folds a burst of events
    // into one check.
    QMetaObject::invokeMethod(this, &WindowsApp::checkWindows, Qt::QueuedConnection);
}

void WindowsApp::checkWindows()
{
    m_windowCheckPending = false;
    const QWidget* window = AppWindow::shared().window();
    // A minimized window is reported as hidden. The remembered state starts empty, so the first
    // check always sends one.
    const bool shown = window && window->isVisible() && !window->isMinimized();
    const QString state = !shown                     ? QStringLiteral("hidden")
                          : window->isActiveWindow() ? QStringLiteral("active")
                                                     : QStringLiteral("shown");
    if (state != m_mainWindowState) {
        m_mainWindowState = state;
        m_channel->sendMainWindow(state);
    }
    if (anyWindowOpen())
        m_idle.stop();
    else if (!m_idle.isActive())
        m_idle.start();
}

bool WindowsApp::anyWindowOpen() const
{
    for (const QWidget* window : QApplication::topLevelWidgets())
        if (Dock::countsAsOpen(window, nullptr))
            return true;
    return false;
}

} // namespace telvane
