/*
 * Gives tests a temporary environment and runs outside programs for them. The two scoped classes
 * save variables in their constructors, change them for the whole process and write them back in
 * their destructors, so overlapping objects must end in reverse order of creation. Shell lines go
 * through the command runner, which blocks within time limits, while the wait helper keeps Qt
 * events flowing between its checks.
 */
#include "support/TestEnvironment.h"

#include "platform/Translations.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QThread>

namespace telvane::test {

namespace {
const char* const kHomeVariables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                                      "XDG_CACHE_HOME"};
}

ScopedHome::ScopedHome()
{
    // The old values have to be read before the qputenv calls below replace them.
    for (const char* name : kHomeVariables)
        m_saved.append({name, qgetenv(name)});
    const QString home = m_dir.path();
    qputenv("HOME", home.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configHome().toLocal8Bit());
    qputenv("XDG_DATA_HOME", dataHome().toLocal8Bit());
    qputenv("XDG_STATE_HOME", stateHome().toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home + QStringLiteral("/.cache")).toLocal8Bit());
    for (const QString& dir : {configHome(), dataHome(), stateHome()})
        QDir().mkpath(dir);
}

ScopedHome::~ScopedHome()
{
    for (const auto& [name, value] : m_saved)
        qputenv(name.constData(), value);
}

QString ScopedHome::configHome() const
{
    return m_dir.path() + QStringLiteral("/.config");
}

QString ScopedHome::dataHome() const
{
    return m_dir.path() + QStringLiteral("/.local/share");
}

QString ScopedHome::stateHome() const
{
    return m_dir.path() + QStringLiteral("/.local/state");
}

ScopedEnv::ScopedEnv(const char* name, const QByteArray& value)
    : m_name(name), m_old(qgetenv(name)), m_wasSet(qEnvironmentVariableIsSet(name))
{
    // Null and empty differ here: an empty but non-null value sets the variable to an empty text.
    if (value.isNull())
        qunsetenv(name);
    else
        qputenv(name, value);
}

ScopedEnv::~ScopedEnv()
{
    if (m_wasSet)
        qputenv(m_name.constData(), m_old);
    else
        qunsetenv(m_name.constData());
}

QString mountsUnavailableReason()
{
    return qEnvironmentVariable("TELVANE_TEST_NO_MOUNTS");
}

int runCommand(const QString& program, const QStringList& arguments, QByteArray* output)
{
    QProcess process;
    // Error text joins standard output, so the one read below yields both for the warning in
    // runShell.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(5000))
        return -1;
    // A command that overruns is killed and counts as not run; `output` then keeps what it held
    // before.
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        return -1;
    }
    if (output)
        *output = process.readAll();
    // A crashed process has no meaningful exit code, so it gives -1 too.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

bool runShell(const QString& line)
{
    QByteArray output;
    const int code = runCommand(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), line}, &output);
    if (code != 0)
        qWarning("%s: %s", qPrintable(line), output.constData());
    return code == 0;
}

bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The condition is tested before the deadline, so it runs at least once and still counts when
    // it turns true during the last pause.
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(5);
    }
    return true;
}

QString installCatalogues(const QLocale& locale)
{
    return Translations::install(QStringLiteral(TELVANE_BUILD_RESOURCEDIR "/translations"), locale);
}

} // namespace telvane::test
