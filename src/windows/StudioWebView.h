#pragma once

#include <QUrl>
#include <QWidget>

class QWebEngineView;

namespace telvane {

class LocalPageDelegate;
class Workspace;

// One of the media server's pages inside the main window. It loads its address once, when it is
// made; a new address needs a new view.
class StudioWebView : public QWidget
{
    Q_OBJECT

public:
    StudioWebView(const QUrl& url, Workspace* opener, QWidget* parent = nullptr);

    QUrl url() const { return m_url; }
    QWebEngineView* webView() const { return m_view; }
    LocalPageDelegate* coordinator() const { return m_coordinator; }

private:
    QUrl m_url;
    LocalPageDelegate* m_coordinator;
    QWebEngineView* m_view;
};

} // namespace telvane
