#pragma once

#include <QProcessEnvironment>

class QProcess;

namespace telvane {

// Makes the child started by `process` receive SIGTERM when this process dies, however it dies,
// so that a crashed application never leaves a child holding its resources.
void endWithParent(QProcess& process);

// The environments of the application's own helpers, taken from `from`: only what a program
// needs to run (PATH, HOME, the user and the locale) and what its task needs besides, so that
// nothing the application was started with, a secret among it, reaches them by chance.
// For a program of the desktop session (gio, mount): also the display, the buses and the XDG
// folders.
QProcessEnvironment
desktopChildEnvironment(const QProcessEnvironment& from = QProcessEnvironment::systemEnvironment());
// For a program that makes requests on the network: also the proxy and certificate settings.
QProcessEnvironment
networkChildEnvironment(const QProcessEnvironment& from = QProcessEnvironment::systemEnvironment());

} // namespace telvane
