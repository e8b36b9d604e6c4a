#include "platform/GvfsMonitor.h"

#include <QFileInfo>
#include <condition_variable>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <unistd.h>

namespace telvane {

namespace {

constexpr std::chrono::milliseconds kCoalesce(150);
constexpr std::chrono::milliseconds kListingBound(500);
const QString kTrackerPath = QStringLiteral("/org/gtk/vfs/mounttracker");
const QString kTrackerInterface = QStringLiteral("org.gtk.vfs.MountTracker");

QString defaultRoot()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QStringLiteral("/run/user/%1").arg(getuid());
    return runtime + QStringLiteral("/gvfs");
}

// The names in the folder, by readdir alone: a stat of a share's folder would reach its server.
QSet<QString> readShareNames(const QString& root)
{
    QSet<QString> names;
    DIR* dir = ::opendir(QFile::encodeName(root).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(QFile::decodeName(name));
    }
    ::closedir(dir);
    return names;
}

// The folder is served by the GVfs FUSE daemon, which may hang: the listing runs on a thread of
// its own and is given up after the bound, leaving the tracker's word alone.
std::optional<QSet<QString>> shareNames(const QString& root)
{
    struct Listing
    {
        std::mutex mutex;
        std::condition_variable done;
        std::optional<QSet<QString>> names;
    };
    auto listing = std::make_shared<Listing>();
    std::thread([listing, root] {
        QSet<QString> names = readShareNames(root);
        const std::lock_guard lock(listing->mutex);
        listing->names = std::move(names);
        listing->done.notify_all();
    }).detach();
    std::unique_lock lock(listing->mutex);
    listing->done.wait_for(lock, kListingBound, [&] { return listing->names.has_value(); });
    return listing->names;
}

} // namespace

GvfsMonitor::GvfsMonitor(QObject* parent)
    : GvfsMonitor(QDBusConnection::sessionBus(), QString(), kCoalesce, parent)
{}

GvfsMonitor::GvfsMonitor(const QDBusConnection& bus, const QString& root,
                         std::chrono::milliseconds coalesce, QObject* parent)
    : QObject(parent), m_root(root.isEmpty() ? defaultRoot() : root)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(coalesce);
    connect(&m_coalesce, &QTimer::timeout, this, &GvfsMonitor::rescan);
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &GvfsMonitor::changed);

    // Any sender: the tracker's daemon may start, or start again, after the monitor.
    QDBusConnection connection(bus);
    connection.connect(QString(), kTrackerPath, kTrackerInterface, QStringLiteral("Mounted"), this,
                       SLOT(onTrackerMounted(QDBusMessage)));
    connection.connect(QString(), kTrackerPath, kTrackerInterface, QStringLiteral("Unmounted"),
                       this, SLOT(onTrackerUnmounted(QDBusMessage)));

    watchRoot();
    m_shares = shareNames(m_root).value_or(QSet<QString>());
}

void GvfsMonitor::watchRoot()
{
    // GVfs makes its folder when its FUSE daemon first starts; until then its parent is watched.
    if (QFileInfo(m_root).isDir()) {
        if (!m_watcher.directories().contains(m_root))
            m_watcher.addPath(m_root);
        const QString parent = QFileInfo(m_root).absolutePath();
        if (m_watcher.directories().contains(parent))
            m_watcher.removePath(parent);
        return;
    }
    const QString parent = QFileInfo(m_root).absolutePath();
    if (QFileInfo(parent).isDir() && !m_watcher.directories().contains(parent))
        m_watcher.addPath(parent);
}

void GvfsMonitor::onTrackerMounted(const QDBusMessage&)
{
    m_trackerMounted = true;
    changed();
}

void GvfsMonitor::onTrackerUnmounted(const QDBusMessage&)
{
    m_trackerUnmounted = true;
    changed();
}

void GvfsMonitor::changed()
{
    // The first change of a burst starts the delay; later ones ride along with it.
    if (!m_coalesce.isActive())
        m_coalesce.start();
}

void GvfsMonitor::rescan()
{
    watchRoot();
    const std::optional<QSet<QString>> now = shareNames(m_root);
    // The tracker's word counts also when the folder has not caught up yet.
    bool added = m_trackerMounted;
    bool removed = m_trackerUnmounted;
    if (now) {
        added = added || !(*now - m_shares).isEmpty();
        removed = removed || !(m_shares - *now).isEmpty();
        m_shares = *now;
    }
    m_trackerMounted = false;
    m_trackerUnmounted = false;
    if (added)
        emit didMount();
    if (removed)
        emit didUnmount();
}

} // namespace telvane
