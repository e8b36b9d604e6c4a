/*
 * Keeps at most one window per kind of page, the kind being the first path component of the URL.
 * Opening a kind that has a window loads the URL there; otherwise a window, its delegate and its
 * view are made together and recorded in the map. Closing runs back through windowWillClose, which
 * saves the frame and drops the entry.
 */
#include "windows/PageWindows.h"

#include "settings/Preferences.h"
#include "windows/ActivationPolicy.h"
#include "windows/Dock.h"
#include "windows/LocalPageDelegate.h"
#include "windows/WebViews.h"
#include "windows/WindowFrames.h"

#include <QApplication>
#include <QCloseEvent>
#include <QVBoxLayout>
#include <utility>

namespace telvane {

void PageWindow::closeEvent(QCloseEvent* event)
{
    PageWindows::shared().windowWillClose(this);
    event->accept();
}

PageWindows& PageWindows::shared()
{
    // Built on first use and never deleted; the constructor connects to qApp, so the application
    // object must exist by then.
    static PageWindows* windows = new PageWindows;
    return *windows;
}

PageWindows::PageWindows()
{
    // Quitting closes no window, so the frames of the open ones are saved on the way out.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &PageWindows::saveFrames);
}

QString PageWindows::pageKind(const QUrl& url)
{
    // Skipping empty parts drops the leading slash: "/admin/upload" gives "admin", and "/" gives
    // an empty kind.
    const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return components.isEmpty() ? QString() : components.first();
}

QString PageWindows::titleForKind(const QString& kind)
{
    if (kind == QLatin1String("admin"))
        return tr("Telvane Admin");
    if (kind == QLatin1String("player"))
        return tr("Telvane Player");
    return QStringLiteral("Telvane");
}

QString PageWindows::frameKey(const QString& kind)
{
    return Preferences::pageWindowFrame(kind);
}

void PageWindows::open(const QUrl& url)
{
    if (!m_views)
        return;
    const QString kind = pageKind(url);
    auto existing = m_windows.find(kind);
    // An entry whose window is already gone counts as none; the insert below then replaces it.
    if (existing != m_windows.end() && existing->window) {
        m_views->load(existing->view, url);
        // Clears the minimized bit alone, so a maximized window comes back maximized.
        existing->window->setWindowState(existing->window->windowState() & ~Qt::WindowMinimized);
        existing->window->show();
        existing->window->raise();
        existing->window->activateWindow();
        return;
    }

    auto* window = new PageWindow;
    auto* delegate = new LocalPageDelegate(url, m_opener, window);
    // Copied once, so a source set later reaches only windows opened after it.
    delegate->setAppToken(m_appToken);
    QWidget* view = m_views->makeView(delegate, window);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view);
    window->setWindowTitle(titleForKind(kind));
    // Set before placing, because fitting to a small screen may lower this minimum.
    window->setMinimumSize(700, 500);
    WindowFrames::placeWindow(window, QSize(1180, 820), frameKey(kind));
    WindowFrames::saveOnChange(window, frameKey(kind));
    // The view makes its drawing surface only once its page has started: the window is readied
    // for it before it is shown.
    m_views->prepareWindow(window);
    m_windows.insert(kind, Entry{window, view, delegate});

    m_views->load(view, url);
    window->show();
    window->raise();
    window->activateWindow();
    if (m_policy)
        Dock::update(*m_policy);
}

void PageWindows::windowWillClose(PageWindow* window)
{
    if (m_policy)
        Dock::update(*m_policy, std::nullopt, window);
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->window != window)
            continue;
        // The key comes from the entry, so the frame is saved before the erase.
        WindowFrames::saveFrame(window, frameKey(it.key()));
        // Stops whatever plays at once, before the window goes.
        m_views->clear(it->view);
        m_windows.erase(it);
        // Deferred, since the window's own closeEvent is still running.
        window->deleteLater();
        return;
    }
}

void PageWindows::destroyAll()
{
    // The map is emptied first, so nothing finds a window that is being deleted. Each view and
    // delegate goes with its parent window, and no frame is saved here.
    const QMap<QString, Entry> windows = std::exchange(m_windows, {});
    for (const Entry& entry : windows)
        delete entry.window.data();
}

void PageWindows::saveFrames() const
{
    for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
        if (it->window)
            WindowFrames::saveFrame(it->window, frameKey(it.key()));
    }
}

} // namespace telvane
