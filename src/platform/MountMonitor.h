#pragma once

#include "platform/MountTable.h"

#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>

class QSocketNotifier;

namespace telvane {

struct MountChanges
{
    int added = 0;
    int removed = 0;
};

// Which mounts came and went between two readings of the table. A mount is the same only with
// the same ID, device, root, mount point, type and source: the kernel hands a freed ID to the
// next mount, so an unmount and a mount in one burst may share one.
MountChanges compareMounts(const QList<MountEntry>& before, const QList<MountEntry>& after);

// Follows the mount table. The kernel flags a change of mountinfo as an exceptional condition
// (POLLPRI) on an open descriptor of it; a burst of changes (a drive with several partitions, a
// share and its submounts) is read once after a short delay and reported as one did-mount and
// one did-unmount at most.
class MountMonitor : public QObject
{
    Q_OBJECT
public:
    explicit MountMonitor(QObject* parent = nullptr);
    MountMonitor(const QString& mountinfoPath, std::chrono::milliseconds coalesce,
                 QObject* parent = nullptr);
    ~MountMonitor() override;

    // Whether the table could be opened for watching.
    bool isWatching() const { return m_fd >= 0; }
    // The table as of the last change, read once for the monitor and everyone who asks; read
    // afresh while a change waits for its delay or when the table is not watched. A change the
    // event loop has not yet seen counts as waiting, and is reported after its delay as usual.
    QList<MountEntry> mounts();

signals:
    void didMount();
    void didUnmount();

private:
    void rescan();

    QString m_path;
    int m_fd = -1;
    QSocketNotifier* m_notifier = nullptr;
    QTimer m_coalesce;
    QList<MountEntry> m_mounts;
};

} // namespace telvane
