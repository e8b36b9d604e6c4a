#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QVariantMap>
#include <functional>

namespace telvane {

class AppSettings;
class ServerManager;

// The supervisor as the session bus sees it: com.telvane.Server1 at /com/telvane/Server, owned
// by whichever process supervises the station, so that one station has one supervisor and the
// command line and the tray can drive it. Every change of what it shows is sent as the standard
// PropertiesChanged, with only the values that changed.
class StationBus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Status READ statusName)
    Q_PROPERTY(QString LanURL READ lanURL)
    Q_PROPERTY(ushort Port READ port)
    Q_PROPERTY(bool FolderOnline READ folderOnline)
    Q_PROPERTY(QString FailureMessage READ failureMessage)

public:
    static constexpr const char* serviceName = "com.telvane.Server1";
    static constexpr const char* objectPath = "/com/telvane/Server";
    static constexpr const char* interfaceName = "com.telvane.Server1";

    // `reload` reads the preference file again, for the Reload method.
    StationBus(ServerManager& server, AppSettings& settings, std::function<void()> reload,
               QObject* parent = nullptr);
    ~StationBus() override;

    // Exports the object on `bus` and takes the name. False when another process has the name
    // already: that one supervises, and nothing is exported here.
    bool claim(const QDBusConnection& bus);
    // The same without waiting for the bus, for a process whose start must not pause: the
    // object is exported at once and withdrawn again when the name turns out to be taken.
    void claimLater(const QDBusConnection& bus);
    bool claimed() const { return m_claimed; }

    QString statusName() const;
    QString lanURL() const;
    ushort port() const;
    bool folderOnline() const;
    QString failureMessage() const;

public slots:
    void Start();
    void Stop();
    void Restart();
    void Reload();

private:
    QVariantMap values() const;
    void announceChanges();

    ServerManager& m_server;
    AppSettings& m_settings;
    std::function<void()> m_reload;
    QDBusConnection m_bus;
    bool m_claimed = false;
    QVariantMap m_announced;
};

} // namespace telvane
