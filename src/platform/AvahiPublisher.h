#pragma once

#include "platform/DnsSdPublisher.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <qcorotask.h>

namespace telvane {

// Publishes the service through avahi-daemon on the system bus under the machine's pretty name
// (hostnamed), else Avahi's host name, while the daemon is running. A name taken by another
// machine is replaced by Avahi's alternative; a restarted daemon, or one that runs again after
// re-registering its host name, gets the service again. Without Avahi nothing is published.
class AvahiPublisher : public DnsSdPublisher
{
    Q_OBJECT
public:
    explicit AvahiPublisher(QDBusConnection system, QObject* parent = nullptr);
    ~AvahiPublisher() override;

    void publish(const QString& type, quint16 port) override;
    void withdraw() override;

    static constexpr int callTimeoutMs = 5000;

private slots:
    void onStateChanged(int state, const QString& error);
    void onServerStateChanged(int state, const QString& error);

private:
    QCoro::Task<> run(quint64 generation);
    QCoro::Task<bool> addAndCommit(quint64 generation);
    QCoro::Task<> rename(quint64 generation);
    void forgetGroup();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_watcher;
    bool m_wanted = false;
    QString m_type;
    quint16 m_port = 0;
    QString m_name;
    QString m_group;
    quint64 m_generation = 0;
};

} // namespace telvane
