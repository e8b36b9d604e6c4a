#include "windows/WebEngineLoader.h"

#include "platform/Translations.h"
#include "windows/OpenGLSurface.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QOpenGLContext>
#include <QPalette>
#include <QWidget>
#include <dlfcn.h>
#include <utility>

// Exported by QtGui for the modules that share one OpenGL context between all windows.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
Q_GUI_EXPORT QOpenGLContext* qt_gl_global_share_context();

namespace telvane {

namespace {

QOpenGLContext* g_shareContext = nullptr;

void deleteShareContext()
{
    qt_gl_set_global_share_context(nullptr);
    delete g_shareContext;
    g_shareContext = nullptr;
}

// What the engine sets up for itself when it is linked at start: one OpenGL context that every
// window shares, made before any window needs it. The engine checks for it the moment its
// library is loaded, and warns and draws nothing without it.
// Whether OpenGL works here.
bool provideShareContext()
{
    if (QOpenGLContext* existing = qt_gl_global_share_context())
        return existing->isValid();
    g_shareContext = new QOpenGLContext;
    g_shareContext->setFormat(QSurfaceFormat::defaultFormat());
    // Without OpenGL the engine draws in software; the context only has to exist.
    g_shareContext->create();
    qt_gl_set_global_share_context(g_shareContext);
    qAddPostRoutine(deleteShareContext);
    return g_shareContext->isValid();
}

// What the engine is told before it starts: it reads its settings once.
void prepareEngineStart()
{
    // It describes its OpenGL set-up on every start, which is nothing a user needs to see; a
    // QT_LOGGING_RULES of the user's own still turns it on.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.webenginecontext.info=false"));
    // The server's pages have a dark style for dark desktops, chosen by the page's preferred
    // colour scheme, which the engine does not take from the desktop: it is told the palette's.
    const bool dark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (!flags.contains("preferredColorScheme")) {
        // Blink's schemes: 0 dark, 1 light.
        flags += QByteArrayLiteral(" --blink-settings=preferredColorScheme=") + (dark ? "0" : "1");
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.trimmed());
    }
}

// The engine's views draw through the scene graph, in software when the desktop asks for it.
bool pagesDrawInSoftware()
{
    const QString backend = qEnvironmentVariable("QT_QUICK_BACKEND");
    return backend == QLatin1String("software") || backend == QLatin1String("softwarecontext");
}

} // namespace

WebEngineLoader::WebEngineLoader(QString modulePath) : m_modulePath(std::move(modulePath)) {}

QString WebEngineLoader::installedModulePath()
{
    return QCoreApplication::applicationDirPath() +
           QStringLiteral("/../" TELVANE_INSTALL_MODULEDIR "/libtelvane-webviews.so");
}

WebViews* WebEngineLoader::engine()
{
    if (m_engine || m_failed)
        return m_engine;
    provideShareContext();
    prepareEngineStart();
    // Never unloaded: the engine cannot be started twice in one process.
    void* handle = dlopen(QFile::encodeName(m_modulePath).constData(), RTLD_NOW | RTLD_LOCAL);
    using Entry = WebViews* (*)();
    auto entry = handle ? reinterpret_cast<Entry>(dlsym(handle, "telvane_web_views")) : nullptr;
    m_engine = entry ? entry() : nullptr;
    if (m_engine)
        m_engine->setAcceptLanguage(m_acceptLanguage.isEmpty() ? Translations::acceptLanguage()
                                                               : m_acceptLanguage);
    if (!m_engine) {
        m_failed = true;
        const char* reason = dlerror();
        qWarning("The web pages cannot be shown: %s",
                 reason ? reason : "no web views in the library");
    }
    return m_engine;
}

void WebEngineLoader::setAcceptLanguage(const QString& languages)
{
    m_acceptLanguage = languages;
    if (m_engine)
        m_engine->setAcceptLanguage(languages);
}

void WebEngineLoader::prepareWindow(QWidget* window)
{
    // The share context first: the window's own context shares with it, as the engine's do.
    if (!m_failed && provideShareContext() && !pagesDrawInSoftware())
        makeOpenGLSurface(window);
}

QWidget* WebEngineLoader::makeView(LocalPageDelegate* delegate, QWidget* parent)
{
    if (WebViews* views = engine())
        return views->makeView(delegate, parent);
    return new QWidget(parent);
}

void WebEngineLoader::load(QWidget* view, const QUrl& url)
{
    if (m_engine)
        m_engine->load(view, url);
}

void WebEngineLoader::clear(QWidget* view)
{
    if (m_engine)
        m_engine->clear(view);
}

} // namespace telvane
