/*
 * Fills a widget with one web view, steered by a delegate that the widget owns, and starts loading
 * its address during construction.
 */
#include "windows/StudioWebView.h"

#include "windows/LocalPageDelegate.h"

#include <QVBoxLayout>

namespace telvane {

StudioWebView::StudioWebView(const QUrl& url, Workspace* opener, WebViews& views,
                             std::function<QByteArray()> appToken, QWidget* parent)
    : QWidget(parent), m_url(url), m_coordinator(new LocalPageDelegate(url, opener, this)),
      m_view(views.makeView(m_coordinator, this))
{
    // Set before the load, so that the first request can already carry the token.
    m_coordinator->setAppToken(std::move(appToken));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    views.load(m_view, url);
}

} // namespace telvane
