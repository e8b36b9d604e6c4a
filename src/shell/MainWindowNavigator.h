#pragma once

#include "windows/Navigator.h"

namespace telvane {

class AppSettings;
class Station;

// The navigator the main window hands its screens: the router for the page, the main window,
// shown with the screen's own models, for bringing it up.
class MainWindowNavigator : public Navigator
{
public:
    MainWindowNavigator(AppSettings& settings, Station& server);

    void go(const AppRouter::Page& page) override;
    void bringUp(const AppRouter::Page& page) override;

private:
    AppSettings& m_settings;
    Station& m_server;
};

} // namespace telvane
