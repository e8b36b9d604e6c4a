#include "app/TelvaneServerApp.h"

#include <QApplication>
#include <QIcon>
#include <unistd.h>

int main(int argc, char* argv[])
{
    // The web engine's sandbox cannot run as root; a normal user keeps it.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication application(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Telvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Telvane Server"));
    QGuiApplication::setDesktopFileName(QStringLiteral("telvane-server"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/telvane-server.svg")));
    telvane::TelvaneServerApp app(QCoreApplication::arguments());
    return app.run();
}
