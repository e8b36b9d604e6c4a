#pragma once

#include <QString>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace telvane {

class Keychain;

// Writes secrets on a thread of its own. A keyring that does not answer holds every call for
// its bound, and a save is two calls: on the main thread one Save of the settings screen would
// freeze the window for seconds. Saves are made one at a time in the order they were asked
// for; a save that has not begun yet is replaced by a newer one for the same account, so the
// store ends with the last value given.
class SecretWriter
{
public:
    // How a save ended: the account, whether the store took it, and the store's reason when not.
    // Called on the writer's own thread.
    using Finished = std::function<void(const QString& account, bool saved, const QString& error)>;

    // A null keychain drops every save.
    explicit SecretWriter(Keychain* keychain,
                          std::chrono::milliseconds finishBound = std::chrono::seconds(5),
                          Finished finished = {});
    // Makes the saves still waiting, for at most the finish bound, and then waits for the one
    // under way, which the store itself bounds; saves not begun by then are lost.
    ~SecretWriter();
    SecretWriter(const SecretWriter&) = delete;
    SecretWriter& operator=(const SecretWriter&) = delete;

    void save(const QString& value, const QString& account);
    // Runs `done` on the writer's thread once every save asked for before has ended; at once
    // where nothing is saved.
    void afterSaves(std::function<void()> done);

private:
    struct Job
    {
        QString account;
        QString value;
        // A mark in the queue rather than a save.
        std::function<void()> done;
    };

    void run();

    Keychain* m_keychain;
    std::chrono::milliseconds m_finishBound;
    Finished m_finished;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_waiting;
    bool m_busy = false;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace telvane
