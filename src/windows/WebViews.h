#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class QWidget;

namespace telvane {

class LocalPageDelegate;

// Decides for one web view what its navigations and new-window requests do. Called by the web
// engine's side only through this table, so that side needs nothing else of the application.
class PagePolicy
{
public:
    // Whether a navigation may go ahead in the view; `linkClicked`: the user followed a link.
    virtual bool decideNavigation(const QUrl& url, bool linkClicked) = 0;
    // The page asked for a new window; the engine never gets one.
    virtual void handleNewWindow(const QUrl& url) = 0;

    // A header that a request of the view for `url` carries: the application's token, for its
    // own server only. An empty name adds none.
    struct RequestHeader
    {
        QByteArray name;
        QByteArray value;
    };
    virtual RequestHeader headerFor(const QUrl& url) = 0;

protected:
    ~PagePolicy() = default;
};

// Makes and drives the web views of the media server's pages. The views are plain widgets to
// the rest of the application, which therefore builds and runs without the web engine.
class WebViews
{
public:
    virtual ~WebViews() = default;

    // What the views' requests give as Accept-Language, before the first view is made: the
    // engine would take the system locale's language, which need not be the one the screens
    // speak (LANGUAGE=de under LANG=en_GB).
    virtual void setAcceptLanguage(const QString& languages) = 0;

    // A web view configured for the media server's pages, deciding through `delegate`.
    virtual QWidget* makeView(LocalPageDelegate* delegate, QWidget* parent) = 0;
    // Readies a top-level window, before its first show, to hold web views for its whole life.
    // The engine draws into an OpenGL surface; a window made for raster drawing would be
    // destroyed and made again by the toolkit when its first view arrives, which the desktop sees
    // as one window closing and another opening: elsewhere, no longer maximized, in the taskbar.
    virtual void prepareWindow(QWidget* window) = 0;
    virtual void load(QWidget* view, const QUrl& url) = 0;
    // Empties the view, which stops whatever it plays at once.
    virtual void clear(QWidget* view) = 0;
};

} // namespace telvane
