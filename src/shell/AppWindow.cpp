/*
 * Keeps one main window through closing and reopening. show() builds it on first use, then each
 * time wakes its pages, undoes a minimize, raises and activates it. Closing runs from closeEvent()
 * through windowWillClose(), which saves the frame and lets the view drop an embedded page while
 * the widgets stay. The models of the last show are remembered, so a router request can bring the
 * window back without passing them.
 */
#include "shell/AppWindow.h"

#include "platform/WindowActivation.h"
#include "settings/AppSettings.h"
#include "settings/Preferences.h"
#include "shell/AppWindowView.h"
#include "supervision/Station.h"
#include "windows/ActivationPolicy.h"
#include "windows/Dock.h"
#include "windows/WebViews.h"
#include "windows/WindowFrames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <utility>

namespace telvane {

namespace {
const QString kFrameKey = Preferences::mainWindowFrame;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    AppWindow::shared().windowWillClose(this);
    event->accept();
}

AppWindow& AppWindow::shared()
{
    // Allocated once and not deleted, so no static destructor touches a QObject after the
    // application object is gone.
    static AppWindow* appWindow = new AppWindow;
    return *appWindow;
}

AppWindow::AppWindow()
{
    connect(qApp, &QCoreApplication::aboutToQuit, this, &AppWindow::saveFrame);
    connect(&AppRouter::shared(), &AppRouter::windowRequested, this,
            [this](const AppRouter::Page& page) { showWithCurrentModels(page); });
}

void AppWindow::show(AppSettings& settings, Station& server, std::optional<AppRouter::Page> page)
{
    m_settings = &settings;
    m_server = &server;
    // Set before the view exists, so the redraw in its constructor already draws the requested
    // page.
    if (page)
        AppRouter::shared().setPage(*page);

    if (!m_window) {
        m_window = new MainWindow;
        m_view = new AppWindowView(settings, server, m_opener, *m_webViews, m_appMenu, m_window);
        auto* layout = new QVBoxLayout(m_window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(m_view);
        m_window->setWindowTitle(QStringLiteral("Telvane"));
        m_window->setWindowIcon(QIcon(QStringLiteral(":/icons/telvane-server.svg")));
        m_window->setMinimumSize(620, 480);
        WindowFrames::placeWindow(m_window, QSize(860, 760), kFrameKey);
        WindowFrames::saveOnChange(m_window, kFrameKey);
        if (m_webViews)
            m_webViews->prepareWindow(m_window);
    }
    m_view->setPagesShown(true);
    // A minimized window comes back as it was before.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    if (m_policy)
        Dock::update(*m_policy);
    // The exchange empties the stored token, so a later show cannot use it again.
    WindowActivation::withToken(std::exchange(m_activationToken, QString()),
                                [this] { m_window->activateWindow(); });
}

void AppWindow::showWithCurrentModels(std::optional<AppRouter::Page> page)
{
    if (m_settings && m_server)
        show(*m_settings, *m_server, page);
}

void AppWindow::windowWillClose(QWidget* window)
{
    if (m_policy)
        Dock::update(*m_policy, std::nullopt, window);
    saveFrame();
    if (m_view)
        m_view->setPagesShown(false);
}

void AppWindow::setApplicationMenu(QMenu* menu)
{
    m_appMenu = menu;
    if (m_view)
        m_view->setApplicationMenu(menu);
}

void AppWindow::destroyWindow()
{
    // The view dies with the window as its child. The window's QPointer clears itself, but the
    // view's raw pointer would dangle.
    delete m_window.data();
    m_view = nullptr;
}

void AppWindow::saveFrame() const
{
    if (m_window)
        WindowFrames::saveFrame(m_window, kFrameKey);
}

} // namespace telvane
