#pragma once

#include <QDBusConnection>
#include <QObject>

namespace telvane {

// Tells when the machine has woken from sleep: logind's PrepareForSleep(false) on the system bus.
// The subscription is a match rule on the bus, so a logind that starts (or restarts) after the
// monitor is still heard.
class LoginWakeMonitor : public QObject
{
    Q_OBJECT
public:
    explicit LoginWakeMonitor(QObject* parent = nullptr);
    explicit LoginWakeMonitor(const QDBusConnection& bus, QObject* parent = nullptr);

    // Whether the subscription could be made; false without a system bus.
    bool isSubscribed() const { return m_subscribed; }

signals:
    void didWake();

private slots:
    void onPrepareForSleep(bool goingToSleep);

private:
    bool m_subscribed = false;
};

} // namespace telvane
