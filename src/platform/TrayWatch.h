#pragma once

#include <QObject>
#include <QTimer>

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

    // Whether a tray was there when the watch began, or has appeared since.
    bool available() const { return m_found; }
    // Whether a StatusNotifier watcher is on the session bus, as last seen by the watch.
    bool statusNotifierWatcherPresent() const { return m_watcherPresent; }

    // How often the screen is asked for an XEmbed tray while there is none.
    static constexpr int kXEmbedCheckMs = 1000;

signals:
    // Once, when a tray first appears after the watch began without one.
    void appeared();

private slots:
    void checkStatusNotifierHost();

private:
    void checkXEmbed();
    void found();

    QDBusServiceWatcher* m_watcher;
    // An XEmbed manager announces itself to the root window, which the toolkit does not pass on:
    // the screen's selection is asked instead, until a tray is there (and with it, a watcher
    // without a host yet).
    QTimer m_xembedCheck;
    bool m_watcherPresent = false;
    bool m_found = false;
};

} // namespace telvane
