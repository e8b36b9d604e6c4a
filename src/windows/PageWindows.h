#pragma once

#include "windows/ActivationPolicy.h"
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>

namespace telvane {

class LocalPageDelegate;
class WebViews;
class Workspace;

// A window that shows one kind of the media server's pages.
class PageWindow : public QWidget
{
    Q_OBJECT

public:
    using QWidget::QWidget;

protected:
    void closeEvent(QCloseEvent* event) override;
};

// The windows of the media server's pages, at most one per kind of page ("admin", "player", …).
// Closing a window forgets it; the next open of that kind builds a fresh one at the saved frame.
class PageWindows : public QObject
{
    Q_OBJECT

public:
    struct Entry
    {
        QPointer<PageWindow> window;
        QWidget* view = nullptr;
        LocalPageDelegate* delegate = nullptr;
    };

    static PageWindows& shared();

    // Where links from the pages go when they leave the application.
    void setOpener(Workspace* opener) { m_opener = opener; }
    // Makes the windows' web views; none shows no window.
    void setWebViews(WebViews* views) { m_views = views; }
    // The server's token, which the pages' requests to the server carry.
    void setAppToken(std::function<QByteArray()> token) { m_appToken = std::move(token); }
    // The taskbar presence, recomputed whenever a window opens or closes.
    void setActivationPolicy(ActivationPolicy* policy) { m_policy = policy; }

    // The first path component of `url`; empty for the root or no path.
    static QString pageKind(const QUrl& url);
    static QString titleForKind(const QString& kind);
    static QString frameKey(const QString& kind);

    void open(const QUrl& url);
    void windowWillClose(PageWindow* window);
    // Destroys every page window and its web view at once. The web engine's profile must outlive
    // its pages, so the application calls this on its way out, before the engine goes.
    void destroyAll();

    const QMap<QString, Entry>& windows() const { return m_windows; }

private:
    PageWindows();
    void saveFrames() const;

    QMap<QString, Entry> m_windows;
    Workspace* m_opener = nullptr;
    WebViews* m_views = nullptr;
    std::function<QByteArray()> m_appToken;
    QPointer<ActivationPolicy> m_policy;
};

} // namespace telvane
