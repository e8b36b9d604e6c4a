#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebEnginePage>

class QWebEngineView;

namespace telvane {

class Workspace;

// Keeps the media server's pages inside the application: decides for every navigation and every
// new-window request of one web view whether it stays, opens in a page window, goes to the
// user's browser or is a "tlapp" command for the application.
class LocalPageDelegate : public QObject
{
    Q_OBJECT

public:
    // `home`: the address the web view was made for; its host and port tell local addresses.
    // `opener`: hands URLs to the desktop; none drops them.
    LocalPageDelegate(const QUrl& home, Workspace* opener, QObject* parent = nullptr);

    // Makes "tlapp" a scheme the engine knows, so that its links reach the navigation policy
    // instead of being dropped as unknown. Call before the application object exists.
    static void registerAppScheme();

    // A new web view configured for the media server's pages, deciding through `delegate`.
    static QWebEngineView* makeWebView(LocalPageDelegate* delegate, QWidget* parent = nullptr);

    // How long a load of the view's page may take before it is stopped.
    static constexpr int kDefaultLoadTimeoutMs = 60000;
    int loadTimeoutMs() const { return m_loadTimeoutMs; }
    void setLoadTimeoutMs(int milliseconds) { m_loadTimeoutMs = milliseconds; }

    QUrl home() const { return m_home; }
    bool isLocal(const QUrl& url) const;

    // Whether a navigation may go ahead in the view.
    bool decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type);
    // The page asked for a new window; the engine never gets one.
    void handleNewWindow(const QUrl& url);

    // The kinds of URLs that web content may hand to the desktop.
    static bool mayOpenExternally(const QUrl& url);

private:
    void openExternally(const QUrl& url);
    static void performAppAction(const QString& host);

    QUrl m_home;
    Workspace* m_opener;
    int m_loadTimeoutMs = kDefaultLoadTimeoutMs;
};

// The page of a web view made by LocalPageDelegate::makeWebView.
class LocalPage : public QWebEnginePage
{
    Q_OBJECT

public:
    LocalPage(LocalPageDelegate* delegate, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    QPointer<LocalPageDelegate> m_delegate;
};

} // namespace telvane
