#pragma once

#include "platform/SleepAssertion.h"

#include <QDBusConnection>
#include <QDBusUnixFileDescriptor>

namespace telvane {

// Prevents idle suspend through the first service that grants it: the GNOME session manager,
// the freedesktop PowerManagement inhibitor, then logind's idle inhibitor lock. Which one is
// asked again each time the assertion is taken. Requests that arrive while a call is under way
// are reconciled when it returns.
class DBusSleepAssertion : public SleepAssertion
{
    Q_OBJECT
public:
    DBusSleepAssertion(QDBusConnection session, QDBusConnection system, QObject* parent = nullptr);
    ~DBusSleepAssertion() override;

    void setWanted(bool wanted, const QString& reason) override;
    bool isHeld() const override { return m_holder != Holder::none; }

    // Bound of every bus call, so that a hung service only delays the assertion.
    static constexpr int callTimeoutMs = 5000;

private:
    enum class Holder { none, gnome, powerManagement, logind };

    void reconcile();
    void take(Holder candidate);
    void took(Holder holder, uint cookie, const QDBusUnixFileDescriptor& fd);
    void release();

    QDBusConnection m_session;
    QDBusConnection m_system;
    bool m_wanted = false;
    // After every service refused, wait for the next request before asking again.
    bool m_gaveUp = false;
    bool m_busy = false;
    QString m_reason;
    Holder m_holder = Holder::none;
    uint m_cookie = 0;
    QDBusUnixFileDescriptor m_fd;
};

} // namespace telvane
