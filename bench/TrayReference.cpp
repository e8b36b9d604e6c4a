// The reference for the start-up and memory benchmark: a Qt program that shows only a tray icon
// and its menu, as small as such a program gets.
#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    QMenu menu;
    menu.addAction(QStringLiteral("Open"));
    menu.addSeparator();
    menu.addAction(QStringLiteral("Quit"), &app, &QApplication::quit);
    QSystemTrayIcon tray(QIcon(QStringLiteral(TELVANE_TRAY_ICON)));
    tray.setContextMenu(&menu);
    tray.show();
    return app.exec();
}
