/*
 * Holds at most one idle inhibitor and brings it in line with what the caller last asked for.
 * setWanted records the wish and reconcile acts on it: take tries the services in turn, each
 * failed reply leading to the next, and took stores the grant. m_busy spans that whole chain, so a
 * wish that changes meanwhile is only recorded, and took calls reconcile again to catch up. What
 * release has to do depends on the holder, a cookie for the two session services and a file
 * descriptor for logind.
 */
#include "platform/DBusSleepAssertion.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace telvane {

namespace {

const QString appName = QStringLiteral("Telvane Server");

// The value of which follows the order of the attempts in take: 0, 1, and anything else for
// logind. Argument types and order differ between the services and must match their signatures.
QDBusMessage inhibitCall(int which, const QString& reason)
{
    switch (which) {
    case 0: {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Inhibit"));
        // Flag 4 inhibits suspending the session (idle suspend included).
        message << QStringLiteral("telvane-server") << uint(0) << reason << uint(4);
        return message;
    }
    case 1: {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.PowerManagement"),
            QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
            QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("Inhibit"));
        message << appName << reason;
        return message;
    }
    default: {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("Inhibit"));
        // In block mode the lock holds for as long as the descriptor in the reply stays open.
        message << QStringLiteral("idle") << appName << reason << QStringLiteral("block");
        return message;
    }
    }
}

} // namespace

DBusSleepAssertion::DBusSleepAssertion(QDBusConnection session, QDBusConnection system,
                                       QObject* parent)
    : SleepAssertion(parent), m_session(std::move(session)), m_system(std::move(system))
{}

DBusSleepAssertion::~DBusSleepAssertion()
{
    if (isHeld())
        release();
}

void DBusSleepAssertion::setWanted(bool wanted, const QString& reason)
{
    m_wanted = wanted;
    // The reason is sent with the request to a service, so a new one given while the assertion is
    // held takes effect only when it is next taken.
    if (wanted)
        m_reason = reason;
    m_gaveUp = false;
    reconcile();
}

void DBusSleepAssertion::reconcile()
{
    // A second chain of calls could end with two grants, of which only one would be remembered.
    if (m_busy)
        return;
    if (m_wanted && !isHeld() && !m_gaveUp)
        take(Holder::gnome);
    else if (!m_wanted && isHeld())
        release();
}

void DBusSleepAssertion::take(Holder candidate)
{
    m_busy = true;
    const int which = candidate == Holder::gnome ? 0 : candidate == Holder::powerManagement ? 1 : 2;
    // logind is a system service; the other two live on the session bus.
    QDBusConnection& bus = candidate == Holder::logind ? m_system : m_session;
    auto* watcher = new QDBusPendingCallWatcher(
        bus.asyncCall(inhibitCall(which, m_reason), callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, candidate](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                // A missing service, a refusal and a timeout all arrive as errors and are treated
                // alike. If all three services hang, the chain gives up after 3 x 5000 ms, or 15
                // seconds.
                if (!call->isError()) {
                    if (candidate == Holder::logind) {
                        const QDBusPendingReply<QDBusUnixFileDescriptor> reply = *call;
                        took(candidate, 0, reply.value());
                    } else {
                        const QDBusPendingReply<uint> reply = *call;
                        took(candidate, reply.value(), {});
                    }
                    return;
                }
                if (candidate == Holder::gnome) {
                    // m_busy stays true from one attempt to the next, so no request can start a
                    // chain in between.
                    take(Holder::powerManagement);
                } else if (candidate == Holder::powerManagement) {
                    take(Holder::logind);
                } else {
                    m_busy = false;
                    // Set before reconcile, which would otherwise start over with the first
                    // service at once and repeat without end.
                    m_gaveUp = true;
                    reconcile();
                }
            });
}

void DBusSleepAssertion::took(Holder holder, uint cookie, const QDBusUnixFileDescriptor& fd)
{
    // The state is complete before the signal goes out, so a listener sees isHeld() true and may
    // call setWanted from its slot.
    m_busy = false;
    m_holder = holder;
    m_cookie = cookie;
    m_fd = fd;
    emit heldChanged(true);
    // The wish may have changed while the call was under way.
    reconcile();
}

void DBusSleepAssertion::release()
{
    const Holder holder = m_holder;
    // Cleared before the signal at the end, so that isHeld() is already false for listeners. The
    // release calls are not awaited.
    m_holder = Holder::none;
    if (holder == Holder::gnome) {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("/org/gnome/SessionManager"),
            QStringLiteral("org.gnome.SessionManager"), QStringLiteral("Uninhibit"));
        message << m_cookie;
        m_session.asyncCall(message, callTimeoutMs);
    } else if (holder == Holder::powerManagement) {
        auto message = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.PowerManagement"),
            QStringLiteral("/org/freedesktop/PowerManagement/Inhibit"),
            QStringLiteral("org.freedesktop.PowerManagement.Inhibit"), QStringLiteral("UnInhibit"));
        // The cookie has meaning only to the service that issued it, which is why the holder is
        // remembered along with it.
        message << m_cookie;
        m_session.asyncCall(message, callTimeoutMs);
    }
    // Closing the last copy of logind's descriptor ends its lock.
    m_fd = QDBusUnixFileDescriptor();
    m_cookie = 0;
    emit heldChanged(false);
}

} // namespace telvane
