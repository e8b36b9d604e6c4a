#pragma once

#include "support/TestEnvironment.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QString>
#include <csignal>
#include <sys/types.h>

namespace telvane::test {

// The real keyring daemon of the test's session bus, stopped, resumed, killed and started again
// at the moment a test chooses. A stopped daemon is resumed when the object goes away.
class KeyringDaemon
{
public:
    ~KeyringDaemon() { resume(); }

    static pid_t pid()
    {
        const auto reply = QDBusConnection::sessionBus().interface()->servicePid(
            QStringLiteral("org.freedesktop.secrets"));
        return reply.isValid() ? pid_t(reply.value()) : 0;
    }

    // SIGSTOP: the daemon keeps its name on the bus and answers nothing.
    bool stop()
    {
        m_stopped = pid();
        return m_stopped > 0 && ::kill(m_stopped, SIGSTOP) == 0;
    }
    void resume()
    {
        if (m_stopped > 0)
            ::kill(m_stopped, SIGCONT);
        m_stopped = 0;
    }

    // SIGKILL: the name leaves the bus.
    static bool kill()
    {
        // The daemon the test's world starts takes its name a moment after it forks: a test that
        // has not used the keyring yet may get here first.
        waitUntil([] { return pid() > 0; });
        const pid_t daemon = pid();
        return daemon > 0 && ::kill(daemon, SIGKILL) == 0 && waitUntil([] { return pid() == 0; });
    }

    // A new daemon on the same keyring files, unlocked as the test's world starts it; it takes
    // the name from whatever owns it now.
    static bool startAgain()
    {
        return runShell(QStringLiteral("echo -n pw | gnome-keyring-daemon --replace --unlock "
                                       "--components=secrets >/dev/null 2>&1")) &&
               waitUntil([] { return pid() != 0; });
    }

private:
    pid_t m_stopped = 0;
};

} // namespace telvane::test
