#pragma once

#include "windows/WebViews.h"

#include <QPointer>
#include <QWebEnginePage>

namespace telvane {

// The web views made with the web engine. Everything that includes the engine's headers is here,
// in a library of its own that the application loads on first use (see WebEngineLoader).
class EngineWebViews : public WebViews
{
public:
    // Makes "tlapp" a scheme the engine knows, so that its links reach the navigation policy
    // instead of being dropped as unknown. Call before the engine's first profile exists.
    static void registerAppScheme();
    // What the engine's library sets up for itself when it is loaded before the application
    // object, done when it is loaded later: the scheme and an OpenGL scene graph for its views.
    static void prepareLateStart();

    void setAcceptLanguage(const QString& languages) override;
    QWidget* makeView(LocalPageDelegate* delegate, QWidget* parent) override;
    void prepareWindow(QWidget* window) override;
    void load(QWidget* view, const QUrl& url) override;
    void clear(QWidget* view) override;
};

// The page of a web view made by EngineWebViews.
class LocalPage : public QWebEnginePage
{
    Q_OBJECT

public:
    LocalPage(QObject* guard, PagePolicy* policy, QObject* parent);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;

private:
    // The policy's own object: the policy goes with it.
    QPointer<QObject> m_guard;
    PagePolicy* m_policy;
};

} // namespace telvane
