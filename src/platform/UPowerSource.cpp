/*
 * Keeps the machine's power state and device list cached from UPower's bus replies, so the two
 * public questions are answered without waiting on the bus. refresh() starts two independent
 * calls: one reads the service's properties, the other lists its devices and then starts one read
 * per device. Those reads gather in m_incoming, which replaces m_devices once the last has been
 * counted. Each round carries the value m_generation had at its start, and replies from an older
 * round are dropped. As long as one half has no answer, or after the service has left the bus,
 * that half is read from sysfs instead.
 */
#include "platform/UPowerSource.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QFile>
#include <utility>

namespace telvane {

namespace {

const QString service = QStringLiteral("org.freedesktop.UPower");
const QString path = QStringLiteral("/org/freedesktop/UPower");
const QString interface = QStringLiteral("org.freedesktop.UPower");
const QString deviceInterface = QStringLiteral("org.freedesktop.UPower.Device");
const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
constexpr int callTimeoutMs = 5000;
constexpr uint batteryType = 2;

// A file that is missing or cannot be opened reads as an empty text, which matches none of the
// names compared below. Trimming drops the line break that ends a sysfs value.
QString readValue(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

QDBusMessage getAll(const QString& objectPath, const QString& iface)
{
    auto message =
        QDBusMessage::createMethodCall(service, objectPath, properties, QStringLiteral("GetAll"));
    message << iface;
    return message;
}

} // namespace

// m_watcher is built on m_bus, not on the parameter, which has been moved from by then; this
// relies on the header declaring m_bus first.
UPowerSource::UPowerSource(QDBusConnection system, QString sysfsRoot, QObject* parent)
    : PowerSource(parent), m_bus(std::move(system)), m_sysfsRoot(std::move(sysfsRoot)),
      m_watcher(service, m_bus,
                QDBusServiceWatcher::WatchForRegistration |
                    QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_watcher, &QDBusServiceWatcher::serviceRegistered, this, &UPowerSource::refresh);
    connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
            &UPowerSource::serviceGone);
    // The signals are connected before the first refresh, so a change that comes while its replies
    // are under way is still heard. The slot is found by this signature text at run time, so the
    // text has to change together with the slot's declaration.
    m_bus.connect(service, path, properties, QStringLiteral("PropertiesChanged"), this,
                  SLOT(onPropertiesChanged(QString, QVariantMap, QStringList)));
    m_bus.connect(service, path, interface, QStringLiteral("DeviceAdded"), this,
                  SLOT(onDevicesChanged()));
    m_bus.connect(service, path, interface, QStringLiteral("DeviceRemoved"), this,
                  SLOT(onDevicesChanged()));
    refresh();
}

std::optional<QString> UPowerSource::providingType() const
{
    if (m_known)
        return m_onBattery ? QStringLiteral("Battery Power") : QStringLiteral("AC Power");
    return sysfsProvidingType();
}

bool UPowerSource::hasInternalBattery() const
{
    if (!m_devicesKnown)
        return sysfsHasBattery();
    // A battery counts only when it feeds the machine and is fitted: a mouse's battery fails on
    // powerSupply, an empty bay on present. A list that is known but empty gives false without a
    // look at sysfs.
    for (const Device& device : m_devices)
        if (device.type == batteryType && device.powerSupply && device.present)
            return true;
    return false;
}

void UPowerSource::refresh()
{
    // Makes every reply still under way stale: after a second refresh, replies of round 1 compare
    // 1 with 2 and return without touching the cache.
    const quint64 generation = ++m_generation;
    auto* state =
        new QDBusPendingCallWatcher(m_bus.asyncCall(getAll(path, interface), callTimeoutMs), this);
    connect(state, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *call;
                // After an error m_known stays as it was, so the last known state, or sysfs when
                // there is none, goes on answering.
                if (generation != m_generation || reply.isError())
                    return;
                m_known = true;
                m_onBattery = reply.value().value(QStringLiteral("OnBattery")).toBool();
                emit changed();
            });

    auto message = QDBusMessage::createMethodCall(service, path, interface,
                                                  QStringLiteral("EnumerateDevices"));
    auto* devices = new QDBusPendingCallWatcher(m_bus.asyncCall(message, callTimeoutMs), this);
    connect(devices, &QDBusPendingCallWatcher::finished, this,
            [this, generation](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QList<QDBusObjectPath>> reply = *call;
                if (generation != m_generation || reply.isError())
                    return;
                // The devices known so far stand until the new list has been read through.
                m_incoming.clear();
                // Each reply counts this down, failed ones included: with three devices it starts
                // at 3 and the third reply publishes the list.
                m_pendingReads = int(reply.value().size());
                for (const QDBusObjectPath& device : reply.value())
                    readDevice(device.path(), generation);
                // An empty list starts no reads, so no reply would ever publish it.
                if (m_pendingReads == 0)
                    devicesRead();
            });
}

void UPowerSource::readDevice(const QString& devicePath, quint64 generation)
{
    auto* watcher = new QDBusPendingCallWatcher(
        m_bus.asyncCall(getAll(devicePath, deviceInterface), callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, generation, devicePath](QDBusPendingCallWatcher* call) {
                call->deleteLater();
                const QDBusPendingReply<QVariantMap> reply = *call;
                // A stale reply has to leave before the countdown, which may by now be counting
                // the reads of a newer round.
                if (generation != m_generation)
                    return;
                // A device gone since the list was taken is simply left out.
                if (!reply.isError()) {
                    const QVariantMap values = reply.value();
                    // A property missing from the reply reads as 0 or false, so such a device is
                    // kept but does not pass as a battery.
                    m_incoming.insert(devicePath,
                                      Device{values.value(QStringLiteral("Type")).toUInt(),
                                             values.value(QStringLiteral("PowerSupply")).toBool(),
                                             values.value(QStringLiteral("IsPresent")).toBool()});
                }
                if (--m_pendingReads == 0)
                    devicesRead();
            });
}

void UPowerSource::devicesRead()
{
    // The map is replaced whole, so devices that are gone drop out and hasInternalBattery() never
    // sees a half-read list.
    m_devices = std::exchange(m_incoming, {});
    m_devicesKnown = true;
    emit changed();
}

// The signal either carries the new value, which is taken at once, or only names the property as
// invalidated, and then it has to be read again.
void UPowerSource::onPropertiesChanged(const QString& iface, const QVariantMap& changedValues,
                                       const QStringList& invalidated)
{
    if (iface != interface)
        return;
    if (changedValues.contains(QStringLiteral("OnBattery"))) {
        m_known = true;
        m_onBattery = changedValues.value(QStringLiteral("OnBattery")).toBool();
        emit changed();
    } else if (invalidated.contains(QStringLiteral("OnBattery"))) {
        refresh();
    }
}

void UPowerSource::onDevicesChanged()
{
    refresh();
}

void UPowerSource::serviceGone()
{
    // Without this, a reply still under way could mark the state as known again after the service
    // has gone. m_onBattery may keep its old value, since it is not read while m_known is false.
    ++m_generation;
    m_known = false;
    m_devicesKnown = false;
    m_devices.clear();
    m_incoming.clear();
    emit changed();
}

// None only when the directory is missing. A battery beside a mains supply gives "AC Power" while
// the supply's online file reads 1 and "Battery Power" when it reads 0. A machine that lists no
// supply of its own, such as a desktop, gives "AC Power".
std::optional<QString> UPowerSource::sysfsProvidingType() const
{
    QDir root(m_sysfsRoot);
    if (!root.exists())
        return std::nullopt;
    // A peripheral's battery (a mouse, a headset) says nothing about how the machine is powered.
    bool anySupply = false;
    for (const QString& supply : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        if (readValue(root.filePath(supply + QStringLiteral("/scope"))) == QStringLiteral("Device"))
            continue;
        anySupply = true;
        const QString type = readValue(root.filePath(supply + QStringLiteral("/type")));
        if ((type == QStringLiteral("Mains") || type == QStringLiteral("USB")) &&
            readValue(root.filePath(supply + QStringLiteral("/online"))) == QStringLiteral("1"))
            return QStringLiteral("AC Power");
    }
    return anySupply ? QStringLiteral("Battery Power") : QStringLiteral("AC Power");
}

bool UPowerSource::sysfsHasBattery() const
{
    QDir root(m_sysfsRoot);
    const QStringList supplies = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& supply : supplies) {
        if (readValue(root.filePath(supply + QStringLiteral("/type"))) != QStringLiteral("Battery"))
            continue;
        // A battery without a scope file counts as the machine's own; only the explicit "Device"
        // rules it out.
        if (readValue(root.filePath(supply + QStringLiteral("/scope"))) != QStringLiteral("Device"))
            return true;
    }
    return false;
}

} // namespace telvane
