#pragma once

#include "windows/WebViews.h"

#include <QObject>
#include <QUrl>
#include <functional>

namespace telvane {

class Workspace;

// Keeps the media server's pages inside the application: decides for every navigation and every
// new-window request of one web view whether it stays, opens in a page window, goes to the
// user's browser or is a "tlapp" command for the application.
class LocalPageDelegate : public QObject, public PagePolicy
{
    Q_OBJECT

public:
    // `home`: the address the web view was made for; its host and port tell local addresses.
    // `opener`: hands URLs to the desktop; none drops them.
    LocalPageDelegate(const QUrl& home, Workspace* opener, QObject* parent = nullptr);

    // How long a load of the view's page may take before it is stopped.
    static constexpr int kDefaultLoadTimeoutMs = 60000;
    int loadTimeoutMs() const { return m_loadTimeoutMs; }
    void setLoadTimeoutMs(int milliseconds) { m_loadTimeoutMs = milliseconds; }

    QUrl home() const { return m_home; }
    bool isLocal(const QUrl& url) const;

    bool decideNavigation(const QUrl& url, bool linkClicked) override;
    void handleNewWindow(const QUrl& url) override;
    RequestHeader headerFor(const QUrl& url) override;

    // The server's token, read at every request (a restart makes a new one); none sends none.
    using TokenSource = std::function<QByteArray()>;
    void setAppToken(TokenSource token) { m_appToken = std::move(token); }

    // The kinds of URLs that web content may hand to the desktop.
    static bool mayOpenExternally(const QUrl& url);

private:
    void openExternally(const QUrl& url);
    static void performAppAction(const QString& host);

    QUrl m_home;
    Workspace* m_opener;
    int m_loadTimeoutMs = kDefaultLoadTimeoutMs;
    TokenSource m_appToken;
};

} // namespace telvane
