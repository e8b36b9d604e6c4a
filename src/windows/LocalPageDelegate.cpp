#include "windows/LocalPageDelegate.h"

#include "platform/Workspace.h"
#include "supervision/Station.h"
#include "windows/AppRouter.h"
#include "windows/PageWindows.h"

#include <QCoreApplication>
#include <QTimer>

namespace telvane {

namespace {

const QString kAppScheme = QStringLiteral("tlapp");

} // namespace

LocalPageDelegate::LocalPageDelegate(const QUrl& home, Workspace* opener, QObject* parent)
    : QObject(parent), m_home(home), m_opener(opener)
{}

// The scheme is not compared. A port left out reads as -1, so a home without a port does not match
// the same host with port 80 written out.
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

bool LocalPageDelegate::decideNavigation(const QUrl& url, bool linkClicked)
{
    if (url.isEmpty())
        return true;
    if (url.scheme().compare(kAppScheme, Qt::CaseInsensitive) == 0) {
        // The engine's callback returns first; the action runs on the next turn of the loop.
        const QString host = url.host();
        // The host is copied and the context is the application object, so the command still runs
        // if this delegate is deleted first.
        QTimer::singleShot(0, qApp, [host] { performAppAction(host); });
        return false;
    }
    // A navigation that is not a clicked link, such as a redirect, stays in the view even when it
    // leads to another host.
    if (linkClicked && !isLocal(url)) {
        openExternally(url);
        return false;
    }
    return true;
}

void LocalPageDelegate::handleNewWindow(const QUrl& url)
{
    if (url.isEmpty())
        return;
    // Addresses under this path go to the desktop although they are local.
    if (!isLocal(url) || url.path().startsWith(QLatin1String("/api/find/link"))) {
        openExternally(url);
        return;
    }
    QTimer::singleShot(0, qApp, [url] { PageWindows::shared().open(url); });
}

PagePolicy::RequestHeader LocalPageDelegate::headerFor(const QUrl& url)
{
    // Only the server's own origin: another site must never see the token.
    if (!m_appToken || url.scheme() != m_home.scheme() || !isLocal(url))
        return {};
    const QByteArray token = m_appToken();
    if (token.isEmpty())
        return {};
    return {QByteArray(Station::kAppTokenHeader), token};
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
    AppRouter& router = AppRouter::shared();
    if (host == QLatin1String("settings"))
        router.requestWindow(AppRouter::Page::settings());
    else if (host == QLatin1String("setup"))
        router.requestWindow(AppRouter::Page::setup());
    else if (host == QLatin1String("home"))
        router.setPage(AppRouter::Page::home());
}

} // namespace telvane
