#include "platform/MountMonitor.h"

#include <QSocketNotifier>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace telvane {

namespace {

constexpr std::chrono::milliseconds kCoalesce(150);

QString identity(const MountEntry& entry)
{
    return QStringLiteral("%1 %2:%3 %4 %5 %6 %7")
        .arg(entry.id)
        .arg(entry.major)
        .arg(entry.minor)
        .arg(entry.root, entry.mountPoint, entry.fsType, entry.source);
}

QSet<QString> identities(const QList<MountEntry>& table)
{
    QSet<QString> result;
    for (const MountEntry& entry : table)
        result.insert(identity(entry));
    return result;
}

} // namespace

MountChanges compareMounts(const QList<MountEntry>& before, const QList<MountEntry>& after)
{
    const QSet<QString> old = identities(before);
    const QSet<QString> now = identities(after);
    MountChanges changes;
    for (const QString& mount : now)
        changes.added += old.contains(mount) ? 0 : 1;
    for (const QString& mount : old)
        changes.removed += now.contains(mount) ? 0 : 1;
    return changes;
}

MountMonitor::MountMonitor(QObject* parent)
    : MountMonitor(QStringLiteral("/proc/self/mountinfo"), kCoalesce, parent)
{}

MountMonitor::MountMonitor(const QString& mountinfoPath, std::chrono::milliseconds coalesce,
                           QObject* parent)
    : QObject(parent), m_path(mountinfoPath)
{
    m_coalesce.setSingleShot(true);
    m_coalesce.setInterval(coalesce);
    connect(&m_coalesce, &QTimer::timeout, this, &MountMonitor::rescan);

    m_fd = ::open(m_path.toLocal8Bit().constData(), O_RDONLY | O_CLOEXEC);
    if (m_fd < 0)
        return;
    // The kernel remembers which change each open mountinfo has reported, so a poll flags every
    // change once and the descriptor itself never needs to be read.
    m_mounts = readMountTable(m_path);
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Exception, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        // The first change of a burst starts the delay; later ones ride along with it.
        if (!m_coalesce.isActive())
            m_coalesce.start();
    });
}

MountMonitor::~MountMonitor()
{
    delete m_notifier;
    if (m_fd >= 0)
        ::close(m_fd);
}

QList<MountEntry> MountMonitor::mounts()
{
    if (!isWatching())
        return readMountTable(m_path);
    // The poll takes the change's flag from the descriptor, so the delay starts here in place of
    // the notifier.
    pollfd pending{m_fd, POLLPRI, 0};
    if (::poll(&pending, 1, 0) > 0 && (pending.revents & (POLLPRI | POLLERR)) &&
        !m_coalesce.isActive())
        m_coalesce.start();
    if (m_coalesce.isActive() || m_mounts.isEmpty())
        return readMountTable(m_path);
    return m_mounts;
}

void MountMonitor::rescan()
{
    QList<MountEntry> now = readMountTable(m_path);
    // A table always holds the root; an empty one is a failed read, not everything unmounted.
    if (now.isEmpty())
        return;
    const MountChanges changes = compareMounts(m_mounts, now);
    m_mounts = std::move(now);
    if (changes.added > 0)
        emit didMount();
    if (changes.removed > 0)
        emit didUnmount();
}

} // namespace telvane
