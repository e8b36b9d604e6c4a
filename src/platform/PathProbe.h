#pragma once

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace telvane {

// What one stat of a path found out.
struct PathStatus
{
    bool exists = false;
    bool isDirectory = false;
    // The ID of the mount that holds the path (as in mountinfo), when the kernel reports it.
    std::optional<int> mountId;
};

using PathStatFunction = std::function<PathStatus(const QString& path)>;

// statx of the path, following symlinks.
PathStatus statPath(const QString& path);

// Runs a stat on a thread of its own and waits for it a bounded time, because a stat on a
// network mount whose server went away can hang for minutes. A path whose stat is still running
// gets no second one: later callers wait for the same answer, but no longer than the first
// caller's bound, so a hung share costs one wait in all rather than one per check. A stat that
// never returns costs one parked thread per path, not one per call.
class PathProbe
{
public:
    explicit PathProbe(PathStatFunction stat = statPath,
                       std::chrono::milliseconds bound = std::chrono::milliseconds(1000));
    ~PathProbe();
    PathProbe(const PathProbe&) = delete;
    PathProbe& operator=(const PathProbe&) = delete;

    // The status of `path`, or none when the stat did not answer within the bound.
    std::optional<PathStatus> probe(const QString& path) const;

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::chrono::milliseconds m_bound;
};

} // namespace telvane
