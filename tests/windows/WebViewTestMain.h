#pragma once

#include "windows/LocalPageDelegate.h"

#include <QApplication>
#include <QTest>

namespace telvane::test {

// Runs a GUI test object in an application prepared as the real one is for its web views: shared
// GL contexts and the "tlapp" scheme set up before the application exists, and no quit when the
// last window closes.
template <typename Test> int runWebViewTest(int argc, char** argv)
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    LocalPageDelegate::registerAppScheme();
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace telvane::test
