#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFileSystemWatcher>
#include <QObject>
#include <QSet>
#include <QTimer>
#include <chrono>

namespace telvane {

// Follows the GVfs shares. They come and go as folders inside the one gvfsd-fuse mount, so the
// mount table never changes for them. GVfs's mount tracker tells of each mount and unmount on
// the session bus; the folder is watched as well, for when no tracker is heard. A burst is
// read once after a short delay, as for the mount table.
class GvfsMonitor : public QObject
{
    Q_OBJECT
public:
    // `root` empty means $XDG_RUNTIME_DIR/gvfs.
    explicit GvfsMonitor(QObject* parent = nullptr);
    GvfsMonitor(const QDBusConnection& bus, const QString& root, std::chrono::milliseconds coalesce,
                QObject* parent = nullptr);

signals:
    void didMount();
    void didUnmount();

private slots:
    void onTrackerMounted(const QDBusMessage&);
    void onTrackerUnmounted(const QDBusMessage&);

private:
    void changed();
    void rescan();
    void watchRoot();

    QString m_root;
    QFileSystemWatcher m_watcher;
    QTimer m_coalesce;
    QSet<QString> m_shares;
    bool m_trackerMounted = false;
    bool m_trackerUnmounted = false;
};

} // namespace telvane
