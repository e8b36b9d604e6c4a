#pragma once

#include <QUrl>
#include <QWidget>
#include <functional>

namespace telvane {

class LocalPageDelegate;
class WebViews;
class Workspace;

// One of the media server's pages inside the main window. It loads its address once, when it is
// made; a new address needs a new view. The first one made loads the web engine.
class StudioWebView : public QWidget
{
    Q_OBJECT

public:
    // `appToken`: the server's token, which the page's requests to the server carry.
    StudioWebView(const QUrl& url, Workspace* opener, WebViews& views,
                  std::function<QByteArray()> appToken = {}, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QWidget* webView() const { return m_view; }
    LocalPageDelegate* coordinator() const { return m_coordinator; }

private:
    QUrl m_url;
    LocalPageDelegate* m_coordinator;
    QWidget* m_view;
};

} // namespace telvane
