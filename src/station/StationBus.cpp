/*
 * Puts a Station and its settings on the session bus: getters turn their state into property
 * values, and slots pass bus calls on to the station or the reload callback. Signals from both
 * objects lead to announceChanges(), which compares a fresh values() map with m_announced and
 * sends only the differences. Nothing is sent until claim() or claimLater() has won the bus name
 * and set m_claimed. AppToken() stands apart, as it answers after a second question to the bus
 * daemon.
 */
#include "station/StationBus.h"

#include "server1adaptor.h"
#include "settings/AppSettings.h"
#include "supervision/Station.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <unistd.h>

namespace telvane {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

StationBus::StationBus(Station& server, AppSettings& settings, std::function<void()> reload,
                       QObject* parent)
    : QObject(parent), m_server(server), m_settings(settings), m_reload(std::move(reload)),
      m_bus(QString())
{
    // Owned by this object as its child. registerObject() is called without options further down,
    // and its default exports an object's child adaptors, so this one has to exist before either
    // claim.
    new Server1Adaptor(this);
    // The signal that fires does not matter: each one leads to a comparison of all the values, so
    // one announcement can carry several changes.
    for (auto signal :
         {&Station::statusChanged, &Station::addressChanged, &Station::keepingAwakeChanged,
          &Station::powerSourceChanged, &Station::portNoticeChanged})
        connect(&m_server, signal, this, &StationBus::announceChanges);
    // Only that there is a new one: the value goes to no listener of the bus's signals.
    connect(&m_server, &Station::appTokenChanged, this, &StationBus::AppTokenChanged);
    connect(&m_settings, &AppSettings::portChanged, this, &StationBus::announceChanges);
    connect(&m_settings, &AppSettings::folderOnlineChanged, this, &StationBus::announceChanges);
    m_announced = values();
}

StationBus::~StationBus()
{
    if (!m_claimed)
        return;
    m_bus.unregisterObject(QLatin1String(objectPath));
    m_bus.unregisterService(QLatin1String(serviceName));
}

bool StationBus::claim(const QDBusConnection& bus)
{
    if (m_claimed)
        return true;
    m_bus = bus;
    if (!m_bus.isConnected())
        return false;
    // The object is there before the name: a follower that sees the name's new owner reads its
    // values at once.
    if (!m_bus.registerObject(QLatin1String(objectPath), this))
        return false;
    // Queued owners would take the station over behind the first one's back: the name is had
    // at once or not at all.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(QLatin1String(serviceName),
                                           QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) {
        // Withdrawing the object frees the path, so a failed claim leaves nothing exported and a
        // later attempt can register again.
        m_bus.unregisterObject(QLatin1String(objectPath));
        return false;
    }
    m_claimed = true;
    // A fresh baseline: followers read the current values when the name appears, so only later
    // differences need sending.
    m_announced = values();
    return true;
}

void StationBus::claimLater(const QDBusConnection& bus)
{
    if (m_claimed)
        return;
    m_bus = bus;
    if (!m_bus.isConnected() || !m_bus.registerObject(QLatin1String(objectPath), this)) {
        // Without the bus nobody else can supervise either; told in a later turn, as it would be
        // with one.
        QMetaObject::invokeMethod(
            this, [this] { emit claimAnswered(true); }, Qt::QueuedConnection);
        // m_claimed stays false although the answer is true, so announceChanges() sends nothing
        // and the destructor has nothing to give back.
        return;
    }
    // The request is built by hand because registerService(), as used in claim(), blocks until the
    // bus daemon replies.
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: had at once or not at all.
    request << QLatin1String(serviceName) << 4u;
    // As a child of this object the watcher dies with it, so the handler cannot run on a destroyed
    // StationBus.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
                if (!reply.isError() && reply.value() == 1u) {
                    m_claimed = true;
                    m_announced = values();
                    emit claimAnswered(true);
                    return;
                }
                // Reached both on an error and when the name is taken. A reply of 3, for instance,
                // means another process owns it: the object is withdrawn and the answer is false.
                m_bus.unregisterObject(QLatin1String(objectPath));
                if (reply.isError()) {
                    // A bus that did not answer leaves this process on its own, as one without.
                    qWarning("Telvane Server: %s could not be claimed: %s", serviceName,
                             qPrintable(reply.error().message()));
                    emit claimAnswered(true);
                    return;
                }
                emit claimAnswered(false);
            });
}

QString StationBus::statusName() const
{
    switch (m_server.status().kind()) {
    case Station::Status::Kind::stopped:
        return QStringLiteral("stopped");
    case Station::Status::Kind::starting:
        return QStringLiteral("starting");
    case Station::Status::Kind::running:
        return QStringLiteral("running");
    case Station::Status::Kind::failed:
        return QStringLiteral("failed");
    }
    // The switch has no default, so a compiler can warn about a kind without a case; this line
    // only serves a value outside the enum.
    return QStringLiteral("stopped");
}

QString StationBus::lanURL() const
{
    return m_server.lanURL();
}

ushort StationBus::port() const
{
    // The property is an unsigned 16-bit number on the bus. The cast wraps above 65535: 65536
    // would be shown as 0.
    return ushort(m_settings.port());
}

bool StationBus::folderOnline() const
{
    return m_settings.folderOnline();
}

QString StationBus::failureMessage() const
{
    return m_server.status().message();
}

QString StationBus::keyringWaitName() const
{
    switch (m_server.keyringWait()) {
    case Station::KeyringWait::none:
        return QStringLiteral("none");
    case Station::KeyringWait::waiting:
        return QStringLiteral("waiting");
    case Station::KeyringWait::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("none");
}

bool StationBus::restartPending() const
{
    return m_server.restartPending();
}

bool StationBus::keepingAwake() const
{
    return m_server.keepingAwake();
}

bool StationBus::hasBattery() const
{
    return m_server.hasBattery();
}

QString StationBus::localURL() const
{
    return m_server.localURL().toString();
}

QString StationBus::portNotice() const
{
    // D-Bus has no null value, so an absent notice is shown as an empty string.
    return m_server.portNotice().value_or(QString());
}

void StationBus::Start()
{
    m_server.start();
}

void StationBus::Stop()
{
    m_server.stop();
}

void StationBus::Restart()
{
    m_server.restart();
}

void StationBus::Reload()
{
    // Calling an empty std::function throws, so without a callback Reload does nothing.
    if (m_reload)
        m_reload();
}

void StationBus::ClearPortNotice()
{
    m_server.clearPortNotice();
}

QString StationBus::AppToken()
{
    // A direct call from within the process has no bus message to answer and gets an empty string.
    if (!calledFromDBus())
        return {};
    // The token gives this machine's trust on the server: only processes of the user that
    // supervises get it, whoever else may reach this bus. The bus daemon, not the caller, says
    // whose the connection is; it is asked without holding up the station.
    setDelayedReply(true);
    // Both are copied now because QDBusContext offers them only while the call is being handled,
    // and the answer is sent later.
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    QDBusMessage whose = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
    // The sender's unique connection name, which the bus daemon assigns.
    whose << request.service();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(whose), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, request, bus](QDBusPendingCallWatcher* finished) mutable {
                finished->deleteLater();
                const QDBusPendingReply<uint> user = *finished;
                // A failed lookup is refused like a foreign user. With this process under uid
                // 1000, a caller with uid 1001 gets AccessDenied.
                if (user.isError() || user.value() != uint(::getuid())) {
                    bus.send(request.createErrorReply(
                        QDBusError::AccessDenied,
                        QStringLiteral("The server's token is given to its own user only")));
                    return;
                }
                // The token is read at this point, so a change during the lookup is already
                // included.
                bus.send(request.createReply(QString::fromLatin1(m_server.appToken())));
            });
    // Not sent to the caller, since the delayed reply takes its place.
    return {};
}

QVariantMap StationBus::values() const
{
    // The keys have to match the Q_PROPERTY names, and a property missing here would never be
    // announced. fromValue() keeps the port a ushort, where a plain conversion would make it an
    // int.
    return {{QStringLiteral("Status"), statusName()},
            {QStringLiteral("LanURL"), lanURL()},
            {QStringLiteral("Port"), QVariant::fromValue(port())},
            {QStringLiteral("FolderOnline"), folderOnline()},
            {QStringLiteral("FailureMessage"), failureMessage()},
            {QStringLiteral("KeyringWait"), keyringWaitName()},
            {QStringLiteral("RestartPending"), restartPending()},
            {QStringLiteral("KeepingAwake"), keepingAwake()},
            {QStringLiteral("HasBattery"), hasBattery()},
            {QStringLiteral("LocalURL"), localURL()},
            {QStringLiteral("PortNotice"), portNotice()}};
}

void StationBus::announceChanges()
{
    const QVariantMap now = values();
    QVariantMap changed;
    // If Status goes from "starting" to "running" and the rest stays equal, changed holds just
    // Status.
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    // Stored even while unclaimed, so the baseline keeps up with the station.
    m_announced = now;
    if (!m_claimed || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(objectPath), kProperties,
                                                     QStringLiteral("PropertiesChanged"));
    // The empty list is for properties named without a value; here the new values are always sent
    // along.
    signal << QLatin1String(interfaceName) << changed << QStringList();
    m_bus.send(signal);
}

} // namespace telvane
