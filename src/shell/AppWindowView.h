#pragma once

#include "shell/AppWindowContent.h"
#include "shell/MainWindowNavigator.h"

#include <QPointer>
#include <QWidget>

class QLabel;
#include <QMenu>
class QPushButton;
class QToolButton;

namespace telvane {

class AppSettings;
class Station;
class WebViews;
class Workspace;

// The main window's root view: the page frame with its "Home" button, the banners, the
// "Starting the server…" placeholder and the page the router names. It redraws whenever the
// router or a model property it reads changes, and keeps an embedded page while its identity
// stays the same.
class AppWindowView : public QWidget
{
    Q_OBJECT

public:
    // `appMenu`: the application menu shown from a button in the header where there is no tray.
    // `webViews`: makes the studio pages' web views.
    AppWindowView(AppSettings& settings, Station& server, Workspace* opener, WebViews& webViews,
                  QMenu* appMenu, QWidget* parent = nullptr);

    AppWindowContent content() const { return m_content; }
    QWidget* body() const { return m_body; }
    // A tray that comes up later takes the menu over: none hides the header's button.
    void setApplicationMenu(QMenu* menu);
    // Whether embedded pages are made. A closed window holds none: a page's renderer process
    // stays, and keeps using memory and processor time, for as long as its web view lives. The
    // page the router names is made again, fresh, when the window comes back.
    void setPagesShown(bool shown);

private:
    AppWindowContent::Inputs inputs() const;
    void redraw();
    void followRunning();
    QWidget* makeBody(const AppWindowContent& content);
    static bool sameBody(const AppWindowContent& a, const AppWindowContent& b);

    AppSettings& m_settings;
    Station& m_server;
    // What the screens it makes navigate with.
    MainWindowNavigator m_navigator;
    Workspace* m_opener;
    WebViews& m_webViews;
    QPointer<QMenu> m_appMenu;

    QWidget* m_header;
    QPushButton* m_homeButton;
    QToolButton* m_menuButton;
    QWidget* m_divider;
    QWidget* m_portBanner;
    QLabel* m_portText;
    QWidget* m_saveBanner;
    QLabel* m_saveText;
    QWidget* m_offlineBanner;
    QLabel* m_offlineText;
    QPushButton* m_reconnectButton;
    QWidget* m_body = nullptr;
    AppWindowContent m_content;
    bool m_hasContent = false;
    bool m_wasRunning = false;
    bool m_pagesShown = true;
    // The body stands in for a page that is not made while the window is closed.
    bool m_bodyHeld = false;
};

} // namespace telvane
