/*
 * Decides what the application's helper programs inherit and ties a child's life to its parent's.
 * Both environment functions start from an empty set, take the common names and the locale
 * variables, then add one list of their own, so a variable that no list or prefix names stays
 * behind. A new helper that needs another variable needs it added here first.
 */
#include "platform/ChildProcess.h"

#include <QProcess>
#include <csignal>
#include <cstddef>
#include <sys/prctl.h>
#include <unistd.h>

namespace telvane {

namespace {

const char* const kBase[] = {"PATH", "HOME", "USER", "LOGNAME", "LANG", "LANGUAGE", "TZ", "TMPDIR"};
const char* const kDesktop[] = {"DISPLAY",
                                "WAYLAND_DISPLAY",
                                "XAUTHORITY",
                                "DBUS_SESSION_BUS_ADDRESS",
                                "DBUS_SYSTEM_BUS_ADDRESS",
                                "XDG_RUNTIME_DIR",
                                "XDG_CURRENT_DESKTOP",
                                "XDG_SESSION_TYPE",
                                "XDG_DATA_HOME",
                                "XDG_CONFIG_HOME",
                                "XDG_CACHE_HOME",
                                "XDG_DATA_DIRS",
                                "XDG_CONFIG_DIRS"};
const char* const kNetwork[] = {"http_proxy",    "https_proxy", "no_proxy", "all_proxy",
                                "HTTP_PROXY",    "HTTPS_PROXY", "NO_PROXY", "ALL_PROXY",
                                "SSL_CERT_FILE", "SSL_CERT_DIR"};

template <std::size_t N>
void copy(const QProcessEnvironment& from, QProcessEnvironment& to, const char* const (&names)[N])
{
    for (const char* name : names) {
        const QString key = QString::fromLatin1(name);
        // A variable unset in the source stays unset in the child; inserting it regardless would
        // set it to an empty string, which programs may read differently.
        if (from.contains(key))
            to.insert(key, from.value(key));
    }
}

QProcessEnvironment baseEnvironment(const QProcessEnvironment& from)
{
    QProcessEnvironment env;
    copy(from, env, kBase);
    // The locale family is matched by prefix, not listed: LC_ALL and LC_TIME both pass.
    for (const QString& key : from.keys()) {
        if (key.startsWith(QLatin1String("LC_")))
            env.insert(key, from.value(key));
    }
    return env;
}

} // namespace

QProcessEnvironment desktopChildEnvironment(const QProcessEnvironment& from)
{
    QProcessEnvironment env = baseEnvironment(from);
    copy(from, env, kDesktop);
    return env;
}

QProcessEnvironment networkChildEnvironment(const QProcessEnvironment& from)
{
    QProcessEnvironment env = baseEnvironment(from);
    copy(from, env, kNetwork);
    return env;
}

// Call this before the process is started, as the modifier runs during the start.
void endWithParent(QProcess& process)
{
    // Read before the fork, because getpid() in the child would give the child's own id. An
    // orphaned child gets a new parent, so its getppid() no longer equals this number.
    const pid_t parent = ::getpid();
    process.setChildProcessModifier([parent] {
        // Runs in the child between fork and exec: only async-signal-safe calls here.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The parent may have died before the request took effect.
        if (::getppid() != parent)
            ::_exit(127);
    });
}

} // namespace telvane
