#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

namespace telvane::test {

// A session bus of this process's own (exported in DBUS_SESSION_BUS_ADDRESS) and, when asked, a
// Secret Service on it that takes its name and then never answers: requests queue up and no
// reply ever comes. GLib keeps its first session bus connection for the life of the process, so
// the bus must be up before the first libsecret call. The bus has no service files: nothing is
// started on demand.
class HungSecretService
{
public:
    ~HungSecretService()
    {
        for (QProcess* process : {&m_service, &m_bus}) {
            process->kill();
            process->waitForFinished();
        }
    }

    bool startBus()
    {
        m_bus.start(
            QStringLiteral("dbus-daemon"),
            {QStringLiteral("--config-file=" TELVANE_SOURCE_DIR "/tests/support/private-bus.conf"),
             QStringLiteral("--nofork"), QStringLiteral("--print-address=1")});
        if (!m_bus.waitForReadyRead(5000))
            return false;
        const QByteArray address = m_bus.readLine().trimmed();
        if (address.isEmpty())
            return false;
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
        return true;
    }

    bool startService()
    {
        m_service.start(QStringLiteral("/usr/bin/python3"),
                        {QStringLiteral("-c"), QStringLiteral(R"(
import dbus, sys, time
bus = dbus.SessionBus()
bus.request_name("org.freedesktop.secrets", dbus.bus.NAME_FLAG_DO_NOT_QUEUE)
print("ready", flush=True)
time.sleep(3600)
)")});
        return m_service.waitForReadyRead(10000) && m_service.readLine().trimmed() == "ready";
    }

private:
    QProcess m_bus;
    QProcess m_service;
};

} // namespace telvane::test
