/*
 * Turns logind's sleep signal into didWake, subscribing once during construction.
 */
#include "platform/LoginWakeMonitor.h"

namespace telvane {

LoginWakeMonitor::LoginWakeMonitor(QObject* parent)
    : LoginWakeMonitor(QDBusConnection::systemBus(), parent)
{}

LoginWakeMonitor::LoginWakeMonitor(const QDBusConnection& bus, QObject* parent) : QObject(parent)
{
    // QDBusConnection::connect is not const, so it needs a copy, which shares the same underlying
    // connection.
    QDBusConnection connection = bus;
    m_subscribed =
        connection.isConnected() &&
        connection.connect(QStringLiteral("org.freedesktop.login1"),
                           QStringLiteral("/org/freedesktop/login1"),
                           QStringLiteral("org.freedesktop.login1.Manager"),
                           QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(bool)));
}

void LoginWakeMonitor::onPrepareForSleep(bool goingToSleep)
{
    // The signal also arrives with true before sleep; that one is ignored.
    if (!goingToSleep)
        emit didWake();
}

} // namespace telvane
