#include "platform/DnsSdPublisher.h"
#include "platform/SleepAssertion.h"
#include "settings/AppSettings.h"
#include "supervision/LoopbackRequest.h"
#include "supervision/ServerManager.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <qcorotimer.h>

namespace telvane {

void ServerManager::startHealthCheck()
{
    // Moves the generation on first, so an earlier loop ends and two checks never act for the same
    // child.
    cancelHealthCheck();
    healthCheck(m_healthGeneration);
}

void ServerManager::cancelHealthCheck()
{
    // A request still under way is left to end on its own; its answer is then ignored.
    ++m_healthGeneration;
}

QCoro::Task<> ServerManager::healthCheck(quint64 generation)
{
    QPointer<ServerManager> self(this);
    const auto port = quint16(m_settings.port());
    const auto interval = std::chrono::milliseconds(m_timings.healthIntervalMs);
    const int attempts = m_timings.healthAttempts;
    for (int failures = 0;;) {
        {
            // A precise timer: a coarse one may fire a few percent early.
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            timer.setSingleShot(true);
            timer.start(interval);
            co_await qCoro(timer).waitForTimeout();
        }
        if (!self || self->m_healthGeneration != generation)
            co_return;

        const LoopbackRequest::Answer answer =
            co_await LoopbackRequest::send(port, "GET", "/api/auth/verify", self->tokenHeader(), {},
                                           self->m_timings.httpTimeoutMs);
        const int code = answer.status;
        if (!self || self->m_healthGeneration != generation)
            co_return;
        if (code == 200) {
            self->markRunning();
            // The same generation: whatever cancels the check cancels the watch as well.
            self->watchHealth(generation);
            co_return;
        }
        if (++failures < attempts)
            continue;

        const auto reason = self->m_outputTail.reason();
        self->terminateChild();
        self->setStatus(
            Status::failed(reason ? tr("Server started but isn't answering on port %1 (%2).")
                                        .arg(self->m_settings.port())
                                        .arg(*reason)
                                  : tr("Server started but isn't answering on port %1.")
                                        .arg(self->m_settings.port())));
        co_return;
    }
}

QCoro::Task<> ServerManager::watchHealth(quint64 generation)
{
    // A server that hangs keeps its process and its port: only asking it shows that it is gone.
    QPointer<ServerManager> self(this);
    const auto port = quint16(m_settings.port());
    const int interval = m_timings.watchIntervalMs;
    const int timeout = m_timings.watchTimeoutMs;
    const int allowed = m_timings.watchMisses;
    QElapsedTimer sinceLast;
    sinceLast.start();
    for (int misses = 0;;) {
        // From the start of one check to the next, whatever the last one took.
        {
            QTimer timer;
            timer.setTimerType(Qt::PreciseTimer);
            timer.setSingleShot(true);
            timer.start(int(std::max<qint64>(0, interval - sinceLast.elapsed())));
            co_await qCoro(timer).waitForTimeout();
        }
        if (!self || self->m_healthGeneration != generation)
            co_return;

        sinceLast.restart();
        // A bound on the whole answer, not one that restarts with every byte.
        const LoopbackRequest::Answer answer =
            co_await LoopbackRequest::send(port, "GET", "/api/auth/verify", {}, {}, timeout);
        // Any HTTP answer shows that the server is there; only silence counts.
        const bool answered = answer.status != 0;
        if (!self || self->m_healthGeneration != generation)
            co_return;
        if (answered) {
            misses = 0;
            continue;
        }
        if (++misses < allowed)
            continue;

        self->log(QStringLiteral("── server stopped answering"));
        // A crash like any other: the exit is not asked for, so it takes the restart path.
        // SIGKILL, because a hung or stopped process may never act on SIGTERM.
        if (self->m_process)
            self->m_process->kill();
        co_return;
    }
}

void ServerManager::markRunning()
{
    // The status must be set before applyKeepAwake(), which reads it.
    setStatus(Status::running());
    // A crash after a good start begins again at the first, shortest delay.
    m_restartAttempts = 0;
    log(QStringLiteral("── server is up at %1").arg(lanURL()));
    publishBonjour();
    applyKeepAwake();
}

void ServerManager::publishBonjour()
{
    if (!m_platform.dnsSd)
        return;
    m_platform.dnsSd->withdraw();
    m_platform.dnsSd->publish(QStringLiteral("_telvane._tcp"),
                              static_cast<quint16>(m_settings.port()));
}

void ServerManager::tearDownAnnouncements()
{
    if (m_platform.dnsSd)
        m_platform.dnsSd->withdraw();
    if (m_platform.sleepAssertion)
        m_platform.sleepAssertion->setWanted(false, {});
    setKeepingAwake(false);
}

} // namespace telvane
