#include "windows/StudioWebView.h"

#include "windows/LocalPageDelegate.h"

#include <QVBoxLayout>
#include <QWebEngineView>

namespace telvane {

StudioWebView::StudioWebView(const QUrl& url, Workspace* opener, QWidget* parent)
    : QWidget(parent), m_url(url), m_coordinator(new LocalPageDelegate(url, opener, this)),
      m_view(LocalPageDelegate::makeWebView(m_coordinator, this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    m_view->load(url);
}

} // namespace telvane
