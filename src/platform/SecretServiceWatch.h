#pragma once

#include <QDBusConnection>
#include <QObject>

class QDBusServiceWatcher;

namespace telvane {

// Tells when a Secret Service takes its name on the session bus: a keyring daemon started late
// at login, or started again after it died. What it could not answer before may be asked again.
class SecretServiceWatch : public QObject
{
    Q_OBJECT

public:
    explicit SecretServiceWatch(const QDBusConnection& bus = QDBusConnection::sessionBus(),
                                QObject* parent = nullptr);

signals:
    void appeared();

private:
    QDBusServiceWatcher* m_watcher;
};

} // namespace telvane
