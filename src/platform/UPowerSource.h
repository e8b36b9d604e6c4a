#pragma once

#include "platform/PowerSource.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QMap>

namespace telvane {

// The power source from UPower on the system bus, kept current by its signals; when UPower is
// absent, the kernel's power-supply class in sysfs is read instead.
class UPowerSource : public PowerSource
{
    Q_OBJECT
public:
    explicit UPowerSource(QDBusConnection system,
                          QString sysfsRoot = QStringLiteral("/sys/class/power_supply"),
                          QObject* parent = nullptr);

    std::optional<QString> providingType() const override;
    bool hasInternalBattery() const override;

private slots:
    void onPropertiesChanged(const QString& interface, const QVariantMap& changed,
                             const QStringList& invalidated);
    void onDevicesChanged();

private:
    struct Device
    {
        uint type = 0;
        bool powerSupply = false;
        bool present = false;
    };

    void refresh();
    void readDevice(const QString& path, quint64 generation);
    void devicesRead();
    void serviceGone();
    std::optional<QString> sysfsProvidingType() const;
    bool sysfsHasBattery() const;

    QDBusConnection m_bus;
    QString m_sysfsRoot;
    QDBusServiceWatcher m_watcher;
    bool m_known = false;
    bool m_onBattery = false;
    bool m_devicesKnown = false;
    QMap<QString, Device> m_devices;
    QMap<QString, Device> m_incoming;
    int m_pendingReads = 0;
    quint64 m_generation = 0;
};

} // namespace telvane
