#include "windows/EngineWebViews.h"

#include "windows/LocalPageDelegate.h"
#include "windows/OpenGLSurface.h"

#include <QAction>
#include <QQuickWindow>
#include <QTimer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace telvane {

namespace {

const QByteArray kAppScheme = QByteArrayLiteral("tlapp");
const QString kAgentSuffix = QStringLiteral(" TelvaneMac");

// Requests for "tlapp" URLs that are not navigations (an image, a script) get nothing.
class AppSchemeRefusal : public QWebEngineUrlSchemeHandler
{
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        job->fail(QWebEngineUrlRequestJob::RequestDenied);
    }
};

// Every request of a page, the page itself, its scripts' fetches and the video's ranges
// included, gets the header its policy gives: the application's token for its own server. The
// engine asks on the main thread.
class AppTokenInterceptor : public QWebEngineUrlRequestInterceptor
{
public:
    AppTokenInterceptor(QObject* guard, PagePolicy* policy, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), m_guard(guard), m_policy(policy)
    {}

    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!m_guard)
            return;
        const PagePolicy::RequestHeader header = m_policy->headerFor(info.requestUrl());
        if (!header.name.isEmpty())
            info.setHttpHeader(header.name, header.value);
    }

private:
    QPointer<QObject> m_guard;
    PagePolicy* m_policy;
};

// The profile's own user agent is kept, so that the server's pages see the real engine, with
// our name after it.
void prepareProfile(QWebEngineProfile* profile)
{
    const QString agent = profile->httpUserAgent();
    if (agent.endsWith(kAgentSuffix))
        return;
    profile->setHttpUserAgent(agent + kAgentSuffix);
    if (QWebEngineUrlScheme::schemeByName(kAppScheme).name() == kAppScheme)
        profile->installUrlSchemeHandler(kAppScheme, new AppSchemeRefusal(profile));
}

} // namespace

void EngineWebViews::registerAppScheme()
{
    if (QWebEngineUrlScheme::schemeByName(kAppScheme).name() == kAppScheme)
        return;
    QWebEngineUrlScheme scheme(kAppScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

void EngineWebViews::prepareLateStart()
{
    registerAppScheme();
    // As the engine's library does when it is loaded before the application object; a software
    // scene graph chosen by the desktop stays.
    const QSGRendererInterface::GraphicsApi api = QQuickWindow::graphicsApi();
    if (api != QSGRendererInterface::OpenGLRhi && api != QSGRendererInterface::Vulkan &&
        api != QSGRendererInterface::Software)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGLRhi);
}

void EngineWebViews::setAcceptLanguage(const QString& languages)
{
    QWebEngineProfile::defaultProfile()->setHttpAcceptLanguage(languages);
}

QWidget* EngineWebViews::makeView(LocalPageDelegate* delegate, QWidget* parent)
{
    prepareProfile(QWebEngineProfile::defaultProfile());
    auto* view = new QWebEngineView(parent);
    auto* page = new LocalPage(delegate, delegate, view);
    page->setUrlRequestInterceptor(new AppTokenInterceptor(delegate, delegate, page));
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // "tlapp" and any other scheme the engine does not know are decided here, never by a
    // handler the desktop would launch.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The window's own colour: a transparent page stays blank on a software-rendered desktop and
    // where the engine draws with OpenGL.
    page->setBackgroundColor(view->palette().color(QPalette::Window));
    view->setPage(page);

    // The engine has no time-out of its own: a load that hangs is stopped as any other request
    // of the application would be.
    auto* loadTimer = new QTimer(page);
    loadTimer->setSingleShot(true);
    QObject::connect(page, &QWebEnginePage::loadStarted, loadTimer,
                     [loadTimer, delegate = QPointer<LocalPageDelegate>(delegate)] {
                         loadTimer->start(delegate ? delegate->loadTimeoutMs()
                                                   : LocalPageDelegate::kDefaultLoadTimeoutMs);
                     });
    QObject::connect(page, &QWebEnginePage::loadFinished, loadTimer, &QTimer::stop);
    QObject::connect(loadTimer, &QTimer::timeout, page,
                     [page] { page->triggerAction(QWebEnginePage::Stop); });

    // Esc leaves a video's full screen, as in a browser; otherwise it stays the page's.
    auto* leaveFullScreen = new QAction(view);
    leaveFullScreen->setShortcut(QKeySequence(Qt::Key_Escape));
    leaveFullScreen->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    leaveFullScreen->setEnabled(false);
    view->addAction(leaveFullScreen);
    QObject::connect(leaveFullScreen, &QAction::triggered, page,
                     [page] { page->triggerAction(QWebEnginePage::ExitFullScreen); });

    QObject::connect(page, &QWebEnginePage::fullScreenRequested, view,
                     [view, leaveFullScreen](QWebEngineFullScreenRequest request) {
                         request.accept();
                         leaveFullScreen->setEnabled(request.toggleOn());
                         // Only the full-screen state changes: a maximized window is maximized
                         // again when the video leaves full screen.
                         QWidget* window = view->window();
                         const Qt::WindowStates state = window->windowState();
                         window->setWindowState(request.toggleOn() ? state | Qt::WindowFullScreen
                                                                   : state & ~Qt::WindowFullScreen);
                     });
    return view;
}

void EngineWebViews::prepareWindow(QWidget* window)
{
    if (QQuickWindow::graphicsApi() != QSGRendererInterface::Software)
        makeOpenGLSurface(window);
}

void EngineWebViews::load(QWidget* view, const QUrl& url)
{
    if (auto* webView = qobject_cast<QWebEngineView*>(view))
        webView->load(url);
}

void EngineWebViews::clear(QWidget* view)
{
    if (auto* webView = qobject_cast<QWebEngineView*>(view))
        webView->setHtml(QString());
}

LocalPage::LocalPage(QObject* guard, PagePolicy* policy, QObject* parent)
    : QWebEnginePage(parent), m_guard(guard), m_policy(policy)
{
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                // Left unanswered, the request creates no window.
                if (m_guard)
                    m_policy->handleNewWindow(request.requestedUrl());
            });
}

bool LocalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool)
{
    return m_guard && m_policy->decideNavigation(url, type == NavigationTypeLinkClicked);
}

QWebEnginePage* LocalPage::createWindow(WebWindowType)
{
    return nullptr;
}

} // namespace telvane
