#include "supervision/ServerManager.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTimer>

namespace telvane {

void ServerManager::handleExit(QProcess* process, int code)
{
    process->deleteLater();
    if (m_process != process)
        return;
    m_process.clear();
    cancelHealthCheck();
    tearDownAnnouncements();
    log(QStringLiteral("── server exited with code %1").arg(code));

    if (m_restartAfterExit) {
        m_restartAfterExit = false;
        setStatus(Status::stopped());
        start(true);
        return;
    }
    if (m_expectingExit) {
        // After the health check gave up, its message stays on screen.
        if (!m_status.isFailed())
            setStatus(Status::stopped());
        return;
    }

    ++m_restartAttempts;
    if (m_restartAttempts <= m_timings.maxRestarts) {
        const int delayMs = m_timings.restartDelayStepMs * m_restartAttempts;
        const int seconds = ServerTimings::defaultRestartDelayStepMs / 1000 * m_restartAttempts;
        setStatus(
            Status::failed(tr("Server stopped unexpectedly. Restarting in %1s…").arg(seconds)));
        scheduleRestart(delayMs);
        return;
    }
    const auto reason = m_outputTail.reason();
    setStatus(Status::failed(reason ? tr("Server keeps crashing: %1. See the log.").arg(*reason)
                                    : tr("Server keeps crashing. See the log.")));
}

void ServerManager::scheduleRestart(int delayMs)
{
    m_restartTimer->start(delayMs);
}

bool ServerManager::restartPending() const
{
    return m_restartTimer && m_restartTimer->isActive();
}

void ServerManager::cancelRestart()
{
    m_restartTimer->stop();
}

void ServerManager::terminateChild()
{
    if (!m_process)
        return;
    m_expectingExit = true;
    QProcess* process = m_process;
    process->terminate();
    // A child that ignores SIGTERM would keep the port for ever, and every later start would
    // only ask it again. Each request has its own deadline; the first to run out kills it.
    QTimer::singleShot(m_timings.stopBoundMs, Qt::PreciseTimer, process, [process] {
        if (process->state() != QProcess::NotRunning)
            process->kill();
    });
}

void ServerManager::stop()
{
    cancelRestart();
    cancelHealthCheck();
    // A stop is the last word: a restart asked for earlier is dropped with it.
    m_restartAfterExit = false;
    // A start waiting for a reconnect, the AI token or the keyring is given up as well.
    ++m_continuationGeneration;
    endKeyringWait();
    if (m_process) {
        terminateChild();
        return;
    }
    setStatus(Status::stopped());
}

void ServerManager::restart()
{
    if (m_process) {
        stop();
        m_restartAfterExit = true;
        return;
    }
    start(true);
}

void ServerManager::beginStop()
{
    // Nothing may start again once the application is quitting.
    cancelRestart();
    cancelHealthCheck();
    m_restartAfterExit = false;
    ++m_continuationGeneration;
    endKeyringWait();
    // A child already asked to end is not asked again.
    if (!m_process || m_expectingExit)
        return;
    m_expectingExit = true;
    m_process->terminate();
}

void ServerManager::stopAndWait()
{
    beginStop();
    if (!m_process)
        return;
    QPointer<QProcess> process = m_process;

    // The one blocking wait of the application: the event loop keeps turning in short slices,
    // so the exit of the child is handled meanwhile.
    QDeadlineTimer deadline(m_timings.quitBoundMs, Qt::PreciseTimer);
    while (process && process->state() != QProcess::NotRunning && !deadline.hasExpired()) {
        QEventLoop loop;
        QTimer::singleShot(std::min<qint64>(m_timings.quitSliceMs, deadline.remainingTime()), &loop,
                           &QEventLoop::quit);
        connect(process, &QProcess::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (process && process->state() != QProcess::NotRunning) {
        process->kill();
        // SIGKILL cannot be ignored; the child is reaped at once.
        process->waitForFinished(1000);
    }
    // The wait ends with the child's exit, whose handling is still queued behind it; the
    // application quits before that turn would come.
    if (process && m_process == process && process->state() == QProcess::NotRunning)
        handleExit(process, process->exitCode());
    tearDownAnnouncements();
}

} // namespace telvane
