/*
 * Carries out keyring writes on one thread, fed by a queue that holds both saves and marks.
 * Callers add jobs under m_mutex and signal m_changed; run takes them from the front. m_busy
 * stands for the job that has left the queue but not ended, so the destructor waits for both an
 * empty queue and an idle thread.
 */
#include "settings/SecretWriter.h"

#include "settings/Keychain.h"

namespace telvane {

SecretWriter::SecretWriter(Keychain* keychain, std::chrono::milliseconds finishBound,
                           Finished finished)
    : m_keychain(keychain), m_finishBound(finishBound), m_finished(std::move(finished))
{
    if (m_keychain)
        m_thread = std::thread([this] { run(); });
}

SecretWriter::~SecretWriter()
{
    if (!m_thread.joinable())
        return;
    {
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, m_finishBound, [this] { return m_waiting.empty() && !m_busy; });
        m_ending = true;
        m_waiting.clear();
    }
    m_changed.notify_all();
    m_thread.join();
}

void SecretWriter::save(const QString& value, const QString& account)
{
    if (!m_keychain)
        return;
    {
        const std::lock_guard lock(m_mutex);
        bool replaced = false;
        // The replaced job keeps its place: with A=1, B=2 waiting, saving A=3 leaves A=3, B=2. A
        // job already taken by run is no longer here, so a newer value queues behind it.
        for (Job& job : m_waiting) {
            if (!job.done && job.account == account) {
                job.value = value;
                replaced = true;
            }
        }
        if (!replaced)
            m_waiting.push_back({account, value, {}});
    }
    m_changed.notify_all();
}

void SecretWriter::afterSaves(std::function<void()> done)
{
    if (!m_keychain) {
        done();
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        m_waiting.push_back({{}, {}, std::move(done)});
    }
    m_changed.notify_all();
}

void SecretWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_ending || !m_waiting.empty(); });
        if (m_ending)
            return;
        Job job = std::move(m_waiting.front());
        m_waiting.pop_front();
        m_busy = true;
        // Unlocked during the work, so callers can queue more without waiting for the keyring, and
        // done may itself call save.
        lock.unlock();
        if (job.done) {
            job.done();
            lock.lock();
            m_busy = false;
            m_changed.notify_all();
            continue;
        }
        QString error;
        const bool saved = m_keychain->save(job.value, job.account, &error);
        if (m_finished)
            m_finished(job.account, saved, error);
        lock.lock();
        m_busy = false;
        m_changed.notify_all();
    }
}

} // namespace telvane
