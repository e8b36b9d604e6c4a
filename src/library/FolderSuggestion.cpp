/*
 * Finds which first-level subfolder of a picked folder holds nearly all its videos, or just counts
 * the videos in a folder, by reading directory entries through the POSIX calls. Both public
 * functions build a Walk, which keeps the limits, the running total and one count per top-level
 * entry. Every name met goes through its visit(), which counts it and says whether to go on,
 * descend or stop; walkBelow() applies that to a whole subtree. A Walk serves one run, since its
 * deadline starts at construction and its counts are never reset.
 */
#include "library/FolderSuggestion.h"

#include <QFile>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace telvane::SetupView {

namespace {

constexpr char kOriginals[] = "Telvane Originals";
constexpr qsizetype kMinimumTopLevelEntries = 2;
constexpr double kShareOfVideos = 0.9;

// This also covers "." and "..", which readdir reports as directories: descending into them would
// send the walk round in circles.
bool isHidden(const char* name)
{
    return name[0] == '.';
}

bool isOriginals(const char* name)
{
    return std::strcmp(name, kOriginals) == 0;
}

// Matches names against videoExtensions() without building a string per entry: the walk meets
// hundreds of thousands of names and this is most of its own work.
class VideoNames
{
public:
    VideoNames()
    {
        for (const QString& extension : videoExtensions()) {
            m_extensions.push_back(extension.toStdString());
            m_longest = std::max(m_longest, m_extensions.back().size());
        }
    }

    // Expects the file name alone, without folders. The last dot decides, so "a.mp4.part" does not
    // match, and neither does ".mp4", whose only dot comes first.
    bool matches(const char* name) const
    {
        const char* dot = std::strrchr(name, '.');
        if (!dot || dot == name)
            return false;
        const char* extension = dot + 1;
        const std::size_t length = std::strlen(extension);
        if (length == 0)
            return false;
        // Longer extensions are cut here, which does no harm as long as every known extension
        // fits: the length check below rejects them before the comparison reads the buffer.
        char lower[16];
        bool ascii = true;
        for (std::size_t i = 0; i < length && i < sizeof lower; ++i) {
            const unsigned char c = static_cast<unsigned char>(extension[i]);
            ascii = ascii && c < 0x80;
            lower[i] = (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : char(c);
        }
        // Beyond ASCII, lower-casing needs Unicode rules: the Kelvin sign, for one, becomes a
        // plain k. Only these rare names pay for a QString.
        if (!ascii)
            return videoExtensions().contains(QString::fromUtf8(extension).toLower());
        if (length > m_longest)
            return false;
        for (const std::string& candidate : m_extensions) {
            if (candidate.size() == length && std::memcmp(candidate.data(), lower, length) == 0)
                return true;
        }
        return false;
    }

private:
    std::vector<std::string> m_extensions;
    std::size_t m_longest = 0;
};

// Some file systems leave the type unknown, and only then is the entry looked up. Both ways a
// symbolic link is no directory, so it is not descended into.
bool isDirectory(int parentFd, const char* name, unsigned char type)
{
    if (type != DT_UNKNOWN)
        return type == DT_DIR;
    struct stat status;
    return fstatat(parentFd, name, &status, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(status.st_mode);
}

// One walk: pre-order, depth first, on directory entries alone (no property of any entry is
// read). Symbolic links are never followed, so a link to a parent folder is a single entry.
class Walk
{
public:
    enum class Step { next, descend, stop };

    Walk(const WalkLimits& limits, std::size_t topLevelCount)
        : m_limits(limits), m_counts(topLevelCount, 0),
          m_deadline(std::chrono::steady_clock::now() + limits.timeLimit)
    {}

    // `top` is the index of the first-level subfolder the entry lies in, or -1 for the top level.
    Step visit(int parentFd, const char* name, unsigned char type, qsizetype top)
    {
        // With maxEntries at 3, the third entry is still counted and the fourth stops the walk.
        ++m_walked;
        if (isOriginals(name))
            return Step::next;
        if (m_walked > m_limits.maxEntries)
            return Step::stop;
        // A clockEvery of 0 turns the time limit off, and testing it first keeps the remainder
        // from dividing by zero.
        if (m_limits.clockEvery > 0 && m_walked % m_limits.clockEvery == 0 &&
            std::chrono::steady_clock::now() > m_deadline)
            return Step::stop;
        if (m_videoNames.matches(name)) {
            ++m_total;
            if (top >= 0)
                ++m_counts[std::size_t(top)];
        }
        return isDirectory(parentFd, name, type) ? Step::descend : Step::next;
    }

    // Walks everything below the folder `name` of `parentFd`; false when the walk must stop.
    bool walkBelow(int parentFd, const char* name, qsizetype top)
    {
        // An explicit stack of open folders, one per level, instead of recursion. Each stream
        // keeps its own position, so the parent resumes after the child is popped.
        std::vector<DIR*> stack;
        if (DIR* dir = openFolder(parentFd, name))
            stack.push_back(dir);
        bool go = true;
        while (go && !stack.empty()) {
            const dirent* entry = readdir(stack.back());
            if (!entry) {
                closedir(stack.back());
                stack.pop_back();
                continue;
            }
            if (isHidden(entry->d_name))
                continue;
            // The descriptor belongs to the stream on the stack and must not be closed by itself.
            const int fd = dirfd(stack.back());
            switch (visit(fd, entry->d_name, entry->d_type, top)) {
            case Step::stop:
                go = false;
                break;
            case Step::descend:
                // A folder that cannot be opened is passed over, as an unreadable one is.
                if (DIR* child = openFolder(fd, entry->d_name))
                    stack.push_back(child);
                break;
            case Step::next:
                break;
            }
        }
        // Only a stopped walk leaves folders open here.
        for (DIR* dir : stack)
            closedir(dir);
        return go;
    }

    qint64 total() const { return m_total; }
    const std::vector<qint64>& counts() const { return m_counts; }

private:
    static DIR* openFolder(int parentFd, const char* name)
    {
        const int fd = openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        // On success the stream owns the descriptor and closedir closes both; only on failure is
        // it still ours to close.
        DIR* dir = fdopendir(fd);
        if (!dir)
            close(fd);
        return dir;
    }

    const WalkLimits m_limits;
    const VideoNames m_videoNames;
    // Indexed like the caller's list of top-level entries, so that list must keep its order and
    // size during the walk.
    std::vector<qint64> m_counts;
    const std::chrono::steady_clock::time_point m_deadline;
    qint64 m_walked = 0;
    qint64 m_total = 0;
};

struct TopLevelEntry
{
    std::string name;
    unsigned char type;
};

} // namespace

// The entries must be in lower case, because names are lowered before they are compared. The set
// is built once, on first use, which C++ makes safe from several threads.
const QSet<QString>& videoExtensions()
{
    static const QSet<QString> extensions = {QStringLiteral("mp4"), QStringLiteral("mkv"),
                                             QStringLiteral("mov"), QStringLiteral("avi"),
                                             QStringLiteral("m4v"), QStringLiteral("webm")};
    return extensions;
}

std::optional<Suggestion> videoFolderSuggestion(const QString& path, const WalkLimits& limits)
{
    DIR* top = opendir(QFile::encodeName(path).constData());
    if (!top)
        return std::nullopt;
    std::vector<TopLevelEntry> entries;
    while (const dirent* entry = readdir(top)) {
        if (!isHidden(entry->d_name))
            entries.push_back({entry->d_name, entry->d_type});
    }
    // The originals folder stays in the list but does not count towards the minimum: beside a
    // single other folder it leaves 1, and there is no suggestion.
    const auto counted = std::count_if(entries.begin(), entries.end(), [](const TopLevelEntry& e) {
        return !isOriginals(e.name.c_str());
    });
    if (counted < kMinimumTopLevelEntries) {
        closedir(top);
        return std::nullopt;
    }

    Walk walk(limits, entries.size());
    // Borrowed from the open stream, which is why the top folder is closed only after the loop.
    const int topFd = dirfd(top);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const char* name = entries[i].name.c_str();
        const Walk::Step step = walk.visit(topFd, name, entries[i].type, -1);
        if (step == Walk::Step::stop)
            break;
        if (step == Walk::Step::descend && !walk.walkBelow(topFd, name, qsizetype(i)))
            break;
    }
    closedir(top);

    if (walk.total() < 1)
        return std::nullopt;
    std::optional<std::size_t> best;
    // A tie keeps the earlier entry, which cannot change the outcome: two equal counts are at most
    // half the total each.
    for (std::size_t i = 0; i < walk.counts().size(); ++i) {
        if (walk.counts()[i] > 0 && (!best || walk.counts()[i] > walk.counts()[*best]))
            best = i;
    }
    if (!best)
        return std::nullopt;
    const qint64 bestCount = walk.counts()[*best];
    // Videos lying directly in the picked folder raise only the total. With 20 in all, 18 in one
    // subfolder are enough (20 × 0.9 = 18) and 17 are not.
    if (!(double(walk.total()) * kShareOfVideos <= double(bestCount)))
        return std::nullopt;
    const QString separator = path.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/");
    return Suggestion{path, path + separator + QFile::decodeName(entries[*best].name.c_str()),
                      bestCount, walk.total()};
}

std::optional<qint64> videosIn(const QString& path, const WalkLimits& limits)
{
    DIR* top = opendir(QFile::encodeName(path).constData());
    // Tried first because walkBelow() passes over a folder it cannot open, which would look like
    // one with 0 videos.
    if (!top)
        return std::nullopt;
    closedir(top);
    // The folder as one top-level entry of its parent: the walk below it counts every video.
    Walk walk(limits, 1);
    // AT_FDCWD makes a relative path start at the working directory; an absolute one ignores it.
    walk.walkBelow(AT_FDCWD, QFile::encodeName(path).constData(), 0);
    return walk.total();
}

} // namespace telvane::SetupView
