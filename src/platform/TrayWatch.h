#pragma once

#include <QObject>
#include <QTimer>
#include <memory>

class QAbstractNativeEventFilter;
class QDBusServiceWatcher;

namespace telvane {

// Whether the desktop has a system tray, and the moment one appears: a StatusNotifier watcher
// with a host on the session bus, or an XEmbed tray manager on the screen. A session started
// at login often runs the application before its panel, so the tray is watched for, not only
// looked for once.
class TrayWatch : public QObject
{
    Q_OBJECT

public:
    explicit TrayWatch(QObject* parent = nullptr);
    ~TrayWatch() override;

    // Whether a tray was there when the watch began, or has appeared since.
    bool available() const { return m_found; }
    // Whether a StatusNotifier watcher is on the session bus, as last seen by the watch.
    bool statusNotifierWatcherPresent() const { return m_watcherPresent; }

    // A watcher without a host is asked again after this, then after twice as long each time,
    // up to the last interval: not every watcher signals the host it learns of later.
    static constexpr int kHostCheckFirstMs = 1000;
    static constexpr int kHostCheckLastMs = 64000;

signals:
    // Once, when a tray first appears after the watch began without one.
    void appeared();

private slots:
    void checkStatusNotifierHost();

private:
    void found();
    void askHostLater();

    QDBusServiceWatcher* m_watcher;
    // An XEmbed tray announces itself to the root window (the MANAGER message of the system tray
    // convention), which is listened for; Wayland has no XEmbed tray at all. Nothing is polled.
    std::unique_ptr<QAbstractNativeEventFilter> m_xembedAnnouncements;
    QTimer m_hostCheck;
    bool m_watcherPresent = false;
    bool m_found = false;
};

} // namespace telvane
