#include "station/StationBus.h"

#include "server1adaptor.h"
#include "settings/AppSettings.h"
#include "supervision/ServerManager.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace telvane {

namespace {

const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");

} // namespace

StationBus::StationBus(ServerManager& server, AppSettings& settings, std::function<void()> reload,
                       QObject* parent)
    : QObject(parent), m_server(server), m_settings(settings), m_reload(std::move(reload)),
      m_bus(QString())
{
    new Server1Adaptor(this);
    connect(&m_server, &ServerManager::statusChanged, this, &StationBus::announceChanges);
    connect(&m_server, &ServerManager::addressChanged, this, &StationBus::announceChanges);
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
    // Queued owners would take the station over behind the first one's back: the name is had
    // at once or not at all.
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> reply =
        m_bus.interface()->registerService(QLatin1String(serviceName),
                                           QDBusConnectionInterface::DontQueueService,
                                           QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    if (!m_bus.registerObject(QLatin1String(objectPath), this)) {
        m_bus.unregisterService(QLatin1String(serviceName));
        return false;
    }
    m_claimed = true;
    m_announced = values();
    return true;
}

void StationBus::claimLater(const QDBusConnection& bus)
{
    if (m_claimed)
        return;
    m_bus = bus;
    if (!m_bus.isConnected() || !m_bus.registerObject(QLatin1String(objectPath), this))
        return;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    // DBUS_NAME_FLAG_DO_NOT_QUEUE: had at once or not at all.
    request << QLatin1String(serviceName) << 4u;
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
                if (!reply.isError() && reply.value() == 1u) {
                    m_claimed = true;
                    m_announced = values();
                    return;
                }
                m_bus.unregisterObject(QLatin1String(objectPath));
                qWarning("Telvane Server: %s is taken on the session bus: another process "
                         "supervises a station for this user",
                         serviceName);
            });
}

QString StationBus::statusName() const
{
    switch (m_server.status().kind()) {
    case ServerManager::Status::Kind::stopped:
        return QStringLiteral("stopped");
    case ServerManager::Status::Kind::starting:
        return QStringLiteral("starting");
    case ServerManager::Status::Kind::running:
        return QStringLiteral("running");
    case ServerManager::Status::Kind::failed:
        return QStringLiteral("failed");
    }
    return QStringLiteral("stopped");
}

QString StationBus::lanURL() const
{
    return m_server.lanURL();
}

ushort StationBus::port() const
{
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

void StationBus::Start()
{
    m_server.start(true);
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
    if (m_reload)
        m_reload();
}

QVariantMap StationBus::values() const
{
    return {{QStringLiteral("Status"), statusName()},
            {QStringLiteral("LanURL"), lanURL()},
            {QStringLiteral("Port"), QVariant::fromValue(port())},
            {QStringLiteral("FolderOnline"), folderOnline()},
            {QStringLiteral("FailureMessage"), failureMessage()}};
}

void StationBus::announceChanges()
{
    const QVariantMap now = values();
    QVariantMap changed;
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        if (m_announced.value(it.key()) != it.value())
            changed.insert(it.key(), it.value());
    }
    m_announced = now;
    if (!m_claimed || changed.isEmpty())
        return;
    QDBusMessage signal = QDBusMessage::createSignal(QLatin1String(objectPath), kProperties,
                                                     QStringLiteral("PropertiesChanged"));
    signal << QLatin1String(interfaceName) << changed << QStringList();
    m_bus.send(signal);
}

} // namespace telvane
