// The reference for the service's idle benchmark: a QtCore program that only owns a name on the
// session bus and runs its event loop, as small as such a program gets.
#include <QCoreApplication>
#include <QDBusConnection>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (!QDBusConnection::sessionBus().registerService(QStringLiteral("com.telvane.BenchReference"))) {
        std::fputs("bench_bus_reference: the name is taken or there is no session bus\n", stderr);
        return 1;
    }
    return app.exec();
}
