#include "windows/LocalPageDelegate.h"

#include "platform/Workspace.h"
#include "windows/AppRouter.h"
#include "windows/AppWindow.h"
#include "windows/PageWindows.h"

#include <QAction>
#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

namespace telvane {

namespace {

const QString kAppScheme = QStringLiteral("tlapp");

// The profile's own user agent is kept, so that the server's pages see the real engine, with
// our name after it.
void nameUserAgent(QWebEngineProfile* profile)
{
    const QString suffix = QStringLiteral(" TelvaneMac");
    const QString agent = profile->httpUserAgent();
    if (!agent.endsWith(suffix))
        profile->setHttpUserAgent(agent + suffix);
}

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

void prepareProfile(QWebEngineProfile* profile)
{
    const QString suffix = QStringLiteral(" TelvaneMac");
    if (profile->httpUserAgent().endsWith(suffix))
        return;
    nameUserAgent(profile);
    if (QWebEngineUrlScheme::schemeByName(kAppScheme.toLatin1()).name() == kAppScheme.toLatin1())
        profile->installUrlSchemeHandler(kAppScheme.toLatin1(), new AppSchemeRefusal(profile));
}

} // namespace

void LocalPageDelegate::registerAppScheme()
{
    QWebEngineUrlScheme scheme(kAppScheme.toLatin1());
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

LocalPageDelegate::LocalPageDelegate(const QUrl& home, Workspace* opener, QObject* parent)
    : QObject(parent), m_home(home), m_opener(opener)
{}

QWebEngineView* LocalPageDelegate::makeWebView(LocalPageDelegate* delegate, QWidget* parent)
{
    prepareProfile(QWebEngineProfile::defaultProfile());
    auto* view = new QWebEngineView(parent);
    auto* page = new LocalPage(delegate, view);
    QWebEngineSettings* settings = page->settings();
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, true);
    // "tlapp" and any other scheme the engine does not know are decided here, never by a
    // handler the desktop would launch.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    // The window's own colour: a transparent page stays blank on a software-rendered desktop.
    page->setBackgroundColor(view->palette().color(QPalette::Window));
    view->setPage(page);

    // The engine has no time-out of its own: a load that hangs is stopped as any other request
    // of the application would be.
    auto* loadTimer = new QTimer(page);
    loadTimer->setSingleShot(true);
    QObject::connect(page, &QWebEnginePage::loadStarted, loadTimer,
                     [loadTimer, delegate = QPointer<LocalPageDelegate>(delegate)] {
                         loadTimer->start(delegate ? delegate->loadTimeoutMs()
                                                   : kDefaultLoadTimeoutMs);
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

bool LocalPageDelegate::isLocal(const QUrl& url) const
{
    if (url.host().isEmpty() != m_home.host().isEmpty())
        return false;
    if (url.host() != m_home.host())
        return false;
    return url.port() == m_home.port();
}

bool LocalPageDelegate::mayOpenExternally(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

bool LocalPageDelegate::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type)
{
    if (url.isEmpty())
        return true;
    if (url.scheme().compare(kAppScheme, Qt::CaseInsensitive) == 0) {
        // The engine's callback returns first; the action runs on the next turn of the loop.
        const QString host = url.host();
        QTimer::singleShot(0, qApp, [host] { performAppAction(host); });
        return false;
    }
    if (type == QWebEnginePage::NavigationTypeLinkClicked && !isLocal(url)) {
        openExternally(url);
        return false;
    }
    return true;
}

void LocalPageDelegate::handleNewWindow(const QUrl& url)
{
    if (url.isEmpty())
        return;
    if (!isLocal(url) || url.path().startsWith(QLatin1String("/api/find/link"))) {
        openExternally(url);
        return;
    }
    QTimer::singleShot(0, qApp, [url] { PageWindows::shared().open(url); });
}

void LocalPageDelegate::openExternally(const QUrl& url)
{
    // Web content may only reach the browser and the mail program: any other scheme could start
    // an arbitrary handler on the user's machine.
    if (!m_opener || !mayOpenExternally(url))
        return;
    m_opener->openUrl(url);
}

void LocalPageDelegate::performAppAction(const QString& host)
{
    AppWindow& appWindow = AppWindow::shared();
    if (host == QLatin1String("settings"))
        appWindow.showWithCurrentModels(AppRouter::Page::settings());
    else if (host == QLatin1String("setup"))
        appWindow.showWithCurrentModels(AppRouter::Page::setup());
    else if (host == QLatin1String("home"))
        AppRouter::shared().setPage(AppRouter::Page::home());
}

LocalPage::LocalPage(LocalPageDelegate* delegate, QObject* parent)
    : QWebEnginePage(parent), m_delegate(delegate)
{
    connect(this, &QWebEnginePage::newWindowRequested, this,
            [this](QWebEngineNewWindowRequest& request) {
                // Left unanswered, the request creates no window.
                if (m_delegate)
                    m_delegate->handleNewWindow(request.requestedUrl());
            });
}

bool LocalPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool)
{
    return m_delegate && m_delegate->decideNavigation(url, type);
}

QWebEnginePage* LocalPage::createWindow(WebWindowType)
{
    return nullptr;
}

} // namespace telvane
