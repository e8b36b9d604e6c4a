/*
 * Keeps one DNS-SD service registered with Avahi through asynchronous D-Bus calls. publish, a
 * returning daemon and a daemon that reports running again each start run, which finds a name,
 * gets an empty entry group and hands over to addAndCommit; a name collision goes through rename
 * to the same end. Several of these coroutines can be suspended at once, and m_generation decides
 * between them: each carries the number it was started with and stops after a wait if the number
 * has moved on. The object may also be destroyed during a wait, so a QPointer is tested before
 * members are touched again.
 */
#include "platform/AvahiPublisher.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QPointer>
#include <qcorodbuspendingcall.h>

namespace telvane {

namespace {

const QString avahi = QStringLiteral("org.freedesktop.Avahi");
const QString serverInterface = QStringLiteral("org.freedesktop.Avahi.Server");
const QString groupInterface = QStringLiteral("org.freedesktop.Avahi.EntryGroup");
constexpr int groupCollision = 3;
constexpr int serverRunning = 2;

QDBusMessage serverCall(const QString& method)
{
    return QDBusMessage::createMethodCall(avahi, QStringLiteral("/"), serverInterface, method);
}

QDBusMessage groupCall(const QString& group, const QString& method)
{
    return QDBusMessage::createMethodCall(avahi, group, groupInterface, method);
}

} // namespace

AvahiPublisher::AvahiPublisher(QDBusConnection system, QObject* parent)
    : DnsSdPublisher(parent), m_bus(std::move(system)),
      m_watcher(avahi, m_bus,
                QDBusServiceWatcher::WatchForRegistration |
                    QDBusServiceWatcher::WatchForUnregistration)
{
    // The TXT record's "aay" is not among the types QtDBus marshals on its own.
    qDBusRegisterMetaType<QByteArrayList>();
    // There is nobody left to send Free to, so the path is only dropped; the new generation stops
    // coroutines still waiting on the old daemon.
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this, [this] {
        // The daemon's groups died with it.
        m_group.clear();
        ++m_generation;
    });
    // m_name is kept, so a name chosen after a collision is used again with the new daemon.
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, [this] {
        m_group.clear();
        if (m_wanted)
            run(++m_generation);
    });
    // This subscription names the service and not a group, so it stays in place across publish and
    // withdraw.
    m_bus.connect(avahi, QStringLiteral("/"), serverInterface, QStringLiteral("StateChanged"), this,
                  SLOT(onServerStateChanged(int, QString)));
}

AvahiPublisher::~AvahiPublisher()
{
    withdraw();
}

void AvahiPublisher::publish(const QString& type, quint16 port)
{
    m_wanted = true;
    m_type = type;
    m_port = port;
    run(++m_generation);
}

void AvahiPublisher::withdraw()
{
    // The new generation must come with the withdrawal: a run still waiting for its group then
    // frees it on arrival instead of publishing.
    m_wanted = false;
    ++m_generation;
    forgetGroup();
}

void AvahiPublisher::forgetGroup()
{
    if (m_group.isEmpty())
        return;
    // Unsubscribing comes first, so that no late signal of the freed group is taken for one of the
    // next group.
    m_bus.disconnect(avahi, m_group, groupInterface, QStringLiteral("StateChanged"), this,
                     SLOT(onStateChanged(int, QString)));
    // The reply is not awaited, which lets the destructor take this path without blocking.
    m_bus.asyncCall(groupCall(m_group, QStringLiteral("Free")), callTimeoutMs);
    m_group.clear();
}

void AvahiPublisher::onServerStateChanged(int state, const QString&)
{
    if (!m_wanted)
        return;
    if (state == serverRunning) {
        run(++m_generation);
        return;
    }
    // Registering its host name again, or the host name collided: the daemon's records are
    // being replaced, and ours wait off the air until it runs again.
    ++m_generation;
    // Reset empties the group but keeps it, so the next run can fill the same group again.
    if (!m_group.isEmpty())
        m_bus.asyncCall(groupCall(m_group, QStringLiteral("Reset")), callTimeoutMs);
}

QCoro::Task<> AvahiPublisher::run(quint64 generation)
{
    // The members are reached through this pointer after each wait, because the frame of the
    // coroutine can outlive the object.
    QPointer<AvahiPublisher> self(this);
    // Entries are added only while the daemon runs; its StateChanged starts us again.
    const QDBusMessage state =
        co_await m_bus.asyncCall(serverCall(QStringLiteral("GetState")), callTimeoutMs);
    if (!self || generation != self->m_generation)
        co_return;
    // Only a clear answer of another state ends the run here. An error reply goes on to the calls
    // below, which check their own replies.
    if (state.type() == QDBusMessage::ReplyMessage && !state.arguments().isEmpty() &&
        state.arguments().constFirst().toInt() != serverRunning)
        co_return;
    // The name is looked up once and then kept, so a later publish does not undo a rename.
    if (self->m_name.isEmpty()) {
        auto pretty = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.hostname1"),
            QStringLiteral("/org/freedesktop/hostname1"),
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        pretty << QStringLiteral("org.freedesktop.hostname1") << QStringLiteral("PrettyHostname");
        const QDBusMessage answer = co_await self->m_bus.asyncCall(pretty, callTimeoutMs);
        if (!self || generation != self->m_generation)
            co_return;
        QString name;
        if (answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty())
            name = answer.arguments().constFirst().value<QDBusVariant>().variant().toString();
        // The pretty name is optional and may be unset, and hostnamed may not answer; both cases
        // leave the name empty and fall back to Avahi's host name.
        if (name.isEmpty()) {
            const QDBusMessage host = co_await self->m_bus.asyncCall(
                serverCall(QStringLiteral("GetHostName")), callTimeoutMs);
            if (!self || generation != self->m_generation)
                co_return;
            if (host.type() != QDBusMessage::ReplyMessage || host.arguments().isEmpty())
                co_return;
            name = host.arguments().constFirst().toString();
        }
        if (name.isEmpty())
            co_return;
        self->m_name = name;
    }

    if (self->m_group.isEmpty()) {
        const QDBusMessage created = co_await self->m_bus.asyncCall(
            serverCall(QStringLiteral("EntryGroupNew")), callTimeoutMs);
        if (!self)
            co_return;
        if (created.type() != QDBusMessage::ReplyMessage || created.arguments().isEmpty())
            co_return;
        const QString group = created.arguments().constFirst().value<QDBusObjectPath>().path();
        // Here a stale run may not simply stop, because the daemon has made a group that m_group
        // does not know. If run 1 waits here and publish starts run 2, the reply to run 1 finds 1
        // != 2 and its group is freed.
        if (generation != self->m_generation) {
            self->m_bus.asyncCall(groupCall(group, QStringLiteral("Free")), callTimeoutMs);
            co_return;
        }
        self->m_group = group;
        // Subscribed before anything is committed, so that a collision reported right after Commit
        // is not missed.
        self->m_bus.connect(avahi, group, groupInterface, QStringLiteral("StateChanged"), self,
                            SLOT(onStateChanged(int, QString)));
    } else {
        // Without the reset, the entries of the earlier publication would remain beside the new
        // ones.
        co_await self->m_bus.asyncCall(groupCall(self->m_group, QStringLiteral("Reset")),
                                       callTimeoutMs);
        if (!self || generation != self->m_generation)
            co_return;
    }
    co_await self->addAndCommit(generation);
}

QCoro::Task<bool> AvahiPublisher::addAndCommit(quint64 generation)
{
    QPointer<AvahiPublisher> self(this);
    auto add = groupCall(m_group, QStringLiteral("AddService"));
    // Every interface, every protocol, no flags, the default domain and host, no TXT record.
    const QList<QByteArray> txt;
    // The D-Bus signature follows from the C++ types: a plain 0 would be sent as a signed integer
    // where the flags are unsigned, and m_port has to stay a quint16.
    add << -1 << -1 << uint(0) << m_name << m_type << QString() << QString() << m_port
        << QVariant::fromValue(txt);
    const QDBusMessage added = co_await m_bus.asyncCall(add, callTimeoutMs);
    if (!self || generation != self->m_generation || added.type() != QDBusMessage::ReplyMessage)
        co_return false;
    const QDBusMessage committed = co_await self->m_bus.asyncCall(
        groupCall(self->m_group, QStringLiteral("Commit")), callTimeoutMs);
    // The generation is not compared again, since no member is changed after this wait.
    co_return self&& committed.type() == QDBusMessage::ReplyMessage;
}

void AvahiPublisher::onStateChanged(int state, const QString&)
{
    // After a withdrawal, or once the group is dropped, a collision signal still in the queue has
    // nothing to rename.
    if (state == groupCollision && m_wanted && !m_group.isEmpty())
        rename(m_generation);
}

// Runs under the current generation without raising it, so a publish or withdraw during its waits
// cancels it.
QCoro::Task<> AvahiPublisher::rename(quint64 generation)
{
    QPointer<AvahiPublisher> self(this);
    auto alternative = serverCall(QStringLiteral("GetAlternativeServiceName"));
    // Avahi derives the next name from the one that collided, for instance "Den" to "Den #2".
    // Storing the result in m_name lets a further collision move on from there.
    alternative << m_name;
    const QDBusMessage answer = co_await m_bus.asyncCall(alternative, callTimeoutMs);
    if (!self || generation != self->m_generation)
        co_return;
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty())
        co_return;
    self->m_name = answer.arguments().constFirst().toString();
    // The group still holds the entry under the name that collided, and it must be emptied before
    // the new one is added.
    co_await self->m_bus.asyncCall(groupCall(self->m_group, QStringLiteral("Reset")),
                                   callTimeoutMs);
    if (!self || generation != self->m_generation)
        co_return;
    co_await self->addAndCommit(generation);
}

} // namespace telvane
