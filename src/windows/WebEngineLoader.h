#pragma once

#include "windows/WebViews.h"

#include <QString>

namespace telvane {

// Loads the web engine the first time a web view is asked for. Most runs of the application
// never show a page; until one does, the process has no web engine and no OpenGL context.
class WebEngineLoader : public WebViews
{
public:
    // `modulePath`: the library with the web views, see installedModulePath().
    explicit WebEngineLoader(QString modulePath);

    // The library installed with the executable that is running.
    static QString installedModulePath();

    bool isLoaded() const { return m_engine != nullptr; }

    // When the engine cannot be loaded, the views are empty widgets and the reason is logged once.
    // Kept for the engine until it is loaded; the screens' language when never set.
    void setAcceptLanguage(const QString& languages) override;
    QWidget* makeView(LocalPageDelegate* delegate, QWidget* parent) override;
    // Only the share context and the window's surface: the engine itself waits for a page.
    void prepareWindow(QWidget* window) override;
    void load(QWidget* view, const QUrl& url) override;
    void clear(QWidget* view) override;

private:
    WebViews* engine();

    QString m_modulePath;
    WebViews* m_engine = nullptr;
    bool m_failed = false;
    QString m_acceptLanguage;
};

} // namespace telvane
