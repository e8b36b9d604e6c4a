#include "platform/PathProbe.h"

#include <QHash>
#include <fcntl.h>
#include <future>
#include <mutex>
#include <sys/stat.h>
#include <thread>

namespace telvane {

// Outlives the probe when a stat hangs past the probe's own end: the parked thread still holds it.
struct PathProbe::Shared
{
    PathStatFunction stat;
    std::mutex mutex;
    struct Running
    {
        std::shared_future<PathStatus> answer;
        std::chrono::steady_clock::time_point deadline;
    };
    QHash<QString, Running> running;
};

PathStatus statPath(const QString& path)
{
    PathStatus status;
    const QByteArray name = path.toLocal8Bit();
    struct statx info = {};
    if (statx(AT_FDCWD, name.constData(), AT_STATX_SYNC_AS_STAT, STATX_TYPE | STATX_MNT_ID,
              &info) == 0) {
        status.exists = true;
        status.isDirectory = (info.stx_mask & STATX_TYPE) && S_ISDIR(info.stx_mode);
        if (info.stx_mask & STATX_MNT_ID)
            status.mountId = static_cast<int>(info.stx_mnt_id);
        return status;
    }
    if (errno != ENOSYS)
        return status;
    struct stat plain = {};
    if (stat(name.constData(), &plain) == 0) {
        status.exists = true;
        status.isDirectory = S_ISDIR(plain.st_mode);
    }
    return status;
}

PathProbe::PathProbe(PathStatFunction stat, std::chrono::milliseconds bound)
    : m_shared(std::make_shared<Shared>()), m_bound(bound)
{
    m_shared->stat = std::move(stat);
}

PathProbe::~PathProbe() = default;

std::optional<PathStatus> PathProbe::probe(const QString& path) const
{
    std::shared_future<PathStatus> answer;
    std::chrono::steady_clock::time_point deadline;
    {
        std::lock_guard lock(m_shared->mutex);
        auto found = m_shared->running.constFind(path);
        if (found != m_shared->running.constEnd()) {
            // A later check waits only for what is left of the first one's bound: a stat that
            // has already outlived it reads as offline at once instead of stalling every caller.
            answer = found->answer;
            deadline = found->deadline;
        } else {
            std::promise<PathStatus> promise;
            answer = promise.get_future().share();
            deadline = std::chrono::steady_clock::now() + m_bound;
            try {
                std::thread([shared = m_shared, path, promise = std::move(promise)]() mutable {
                    PathStatus status = shared->stat(path);
                    // Off the list before the answer goes out: a check that starts after it
                    // must stat again rather than take this answer as current.
                    {
                        std::lock_guard lock(shared->mutex);
                        shared->running.remove(path);
                    }
                    promise.set_value(status);
                }).detach();
            } catch (const std::system_error&) {
                // No thread to be had: the folder cannot be checked now, which reads as offline.
                return std::nullopt;
            }
            m_shared->running.insert(path, {answer, deadline});
        }
    }
    if (answer.wait_until(deadline) != std::future_status::ready)
        return std::nullopt;
    return answer.get();
}

} // namespace telvane
