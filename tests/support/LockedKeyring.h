#pragma once

#include "support/TestEnvironment.h"

#include <QDBusInterface>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QProcess>

// The keyring of the test's session bus locked, and the unlocks asked of it, which are what brings
// up the desktop's prompt. Here no prompter can show (no display on the bus's side): an unlock is
// dismissed and the keyring stays locked.
namespace telvane::test {

inline QDBusInterface secretService()
{
    return QDBusInterface(QStringLiteral("org.freedesktop.secrets"),
                          QStringLiteral("/org/freedesktop/secrets"),
                          QStringLiteral("org.freedesktop.Secret.Service"));
}

// The default collection locked, as it is after login when its password differs from the
// user's: the daemon locks without a prompt.
inline bool lockDefaultCollection()
{
    QDBusInterface service = secretService();
    const QDBusReply<QDBusObjectPath> collection =
        service.call(QStringLiteral("ReadAlias"), QStringLiteral("default"));
    if (!collection.isValid() || collection.value().path() == QStringLiteral("/"))
        return false;
    const QDBusMessage locked = service.call(
        QStringLiteral("Lock"), QVariant::fromValue(QList<QDBusObjectPath>{collection.value()}));
    return locked.type() == QDBusMessage::ReplyMessage;
}

// Every Unlock asked of the Secret Service on the session bus, as a monitor of the bus sees it.
class UnlockWatch
{
public:
    bool start()
    {
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {QStringLiteral("--session"),
                         QStringLiteral("type='method_call',interface='org.freedesktop.Secret."
                                        "Service',member='Unlock'")});
        // The monitor prints its own name's signals once it is listening.
        return m_monitor.waitForStarted(5000) &&
               waitUntil([this] { return seen().contains("NameAcquired"); }, 5000);
    }
    int unlocks() { return int(seen().count("member=Unlock")); }
    ~UnlockWatch()
    {
        m_monitor.kill();
        m_monitor.waitForFinished();
    }

private:
    QByteArray seen()
    {
        m_output += m_monitor.readAllStandardOutput();
        return m_output;
    }

    QProcess m_monitor;
    QByteArray m_output;
};

} // namespace telvane::test
