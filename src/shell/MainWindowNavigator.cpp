/*
 * Offers two ways to a page: go() only changes the router's page, while bringUp() also shows,
 * raises and activates the window.
 */
#include "shell/MainWindowNavigator.h"

#include "shell/AppWindow.h"

namespace telvane {

MainWindowNavigator::MainWindowNavigator(AppSettings& settings, Station& server)
    : m_settings(settings), m_server(server)
{}

void MainWindowNavigator::go(const AppRouter::Page& page)
{
    AppRouter::shared().setPage(page);
}

void MainWindowNavigator::bringUp(const AppRouter::Page& page)
{
    AppWindow::shared().show(m_settings, m_server, page);
}

} // namespace telvane
