#pragma once

#include "settings/AppSettings.h"
#include "supervision/Station.h"
#include "windows/ActivationPolicy.h"
#include "windows/AppRouter.h"

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <optional>

#include <QMenu>

namespace telvane {

class AppWindowView;
class WebViews;
class Workspace;

// The main window: closing it only hides it.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// Owns the one main window, made by the first show and kept for the life of the process.
class AppWindow : public QObject
{
    Q_OBJECT

public:
    static AppWindow& shared();

    // Set by the application before the first show: where links leaving the application go,
    // and the application menu for the window's header where there is no tray.
    void setOpener(Workspace* opener) { m_opener = opener; }
    void setApplicationMenu(QMenu* menu);
    // Makes the studio pages' web views; set before the first show.
    void setWebViews(WebViews* views) { m_webViews = views; }
    // The taskbar presence, recomputed whenever the window opens or closes.
    void setActivationPolicy(ActivationPolicy* policy) { m_policy = policy; }

    // Brings up the main window; `page` absent keeps the page the router shows.
    void show(AppSettings& settings, Station& server,
              std::optional<AppRouter::Page> page = std::nullopt);
    // The activation token for the next show only (see WindowActivation); empty: none.
    void setNextActivationToken(const QString& token) { m_activationToken = token; }

    // The same with the models of the last show; nothing before the first one.
    void showWithCurrentModels(std::optional<AppRouter::Page> page);

    void windowWillClose(QWidget* window);
    // Destroys the main window and its web views; the next show makes a new one. The web
    // engine's profile must outlive its pages, so the application calls this on its way out.
    void destroyWindow();

    QWidget* window() const { return m_window; }
    AppWindowView* view() const { return m_view; }
    AppSettings* settings() const { return m_settings; }
    Station* server() const { return m_server; }

private:
    AppWindow();
    void saveFrame() const;

    QPointer<MainWindow> m_window;
    AppWindowView* m_view = nullptr;
    QPointer<AppSettings> m_settings;
    QPointer<Station> m_server;
    Workspace* m_opener = nullptr;
    WebViews* m_webViews = nullptr;
    QPointer<QMenu> m_appMenu;
    QPointer<ActivationPolicy> m_policy;
    QString m_activationToken;
};

} // namespace telvane
