#pragma once

#include "shell/AppWindow.h"
#include "windows/EngineWebViews.h"
#include "windows/PageWindows.h"

#include <QApplication>
#include <QTest>

namespace telvane::test {

// The web views of a test program, which links the web engine instead of loading it.
inline WebViews& testWebViews()
{
    static EngineWebViews views;
    return views;
}

// Runs a GUI test object in an application prepared for its web views as the web engine wants
// when it is linked: shared GL contexts and the "tlapp" scheme set up before the application
// exists, and no quit when the last window closes. The windows make their views with it.
template <typename Test> int runWebViewTest(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    EngineWebViews::registerAppScheme();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    AppWindow::shared().setWebViews(&testWebViews());
    PageWindows::shared().setWebViews(&testWebViews());
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace telvane::test
