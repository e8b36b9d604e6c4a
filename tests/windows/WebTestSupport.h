#pragma once

#include "support/TestEnvironment.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <memory>

namespace telvane::test {

// The engine's view inside a widget the windows made through their WebViews.
inline QWebEngineView* asWebView(QWidget* view)
{
    return qobject_cast<QWebEngineView*>(view);
}

// Runs a script in the page and waits for its result (null after 10 s).
inline QVariant runScript(QWebEnginePage* page, const QString& script)
{
    struct Result
    {
        QVariant value;
        bool done = false;
    };
    auto result = std::make_shared<Result>();
    page->runJavaScript(script, [result](const QVariant& value) {
        result->value = value;
        result->done = true;
    });
    waitUntil([result] { return result->done; }, 10000);
    return result->value;
}

// Waits until the view shows a loaded page whose title starts with `title`.
inline bool waitForPage(QWebEngineView* view, const QString& title, int timeoutMs = 20000)
{
    return waitUntil(
        [view, title] {
            return view->title().startsWith(title) &&
                   runScript(view->page(), QStringLiteral("document.readyState")).toString() ==
                       QLatin1String("complete");
        },
        timeoutMs);
}

// A real mouse click in the middle of the element with `id`, as a user would make it.
inline bool clickElement(QWebEngineView* view, const QString& id)
{
    const QString json =
        runScript(view->page(), QStringLiteral("JSON.stringify(document.getElementById('%1')"
                                               ".getBoundingClientRect())")
                                    .arg(id))
            .toString();
    const QJsonObject rect = QJsonDocument::fromJson(json.toUtf8()).object();
    if (rect.isEmpty())
        return false;
    const QPoint centre(int(rect.value(QStringLiteral("x")).toDouble() +
                            rect.value(QStringLiteral("width")).toDouble() / 2),
                        int(rect.value(QStringLiteral("y")).toDouble() +
                            rect.value(QStringLiteral("height")).toDouble() / 2));
    QWidget* target = view->focusProxy() ? view->focusProxy() : view;
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, centre);
    return true;
}

} // namespace telvane::test
