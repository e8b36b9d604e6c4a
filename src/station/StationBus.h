#pragma once

#include <QDBusConnection>
#include <QDBusContext>
#include <QObject>
#include <QVariantMap>
#include <functional>

namespace telvane {

class AppSettings;
class Station;

// The supervisor as the session bus sees it: com.telvane.Server1 at /com/telvane/Server, owned
// by whichever process supervises the station, so that one station has one supervisor and the
// command line and the tray can drive it. Every change of what it shows is sent as the standard
// PropertiesChanged, with only the values that changed. The server's token is no property: it
// is given by a method, to the supervisor's own Unix user alone.
class StationBus : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_PROPERTY(QString Status READ statusName)
    Q_PROPERTY(QString LanURL READ lanURL)
    Q_PROPERTY(ushort Port READ port)
    Q_PROPERTY(bool FolderOnline READ folderOnline)
    Q_PROPERTY(QString FailureMessage READ failureMessage)
    Q_PROPERTY(QString KeyringWait READ keyringWaitName)
    Q_PROPERTY(bool RestartPending READ restartPending)
    Q_PROPERTY(bool KeepingAwake READ keepingAwake)
    Q_PROPERTY(bool HasBattery READ hasBattery)
    Q_PROPERTY(QString LocalURL READ localURL)
    Q_PROPERTY(QString PortNotice READ portNotice)

public:
    static constexpr const char* serviceName = "com.telvane.Server1";
    static constexpr const char* objectPath = "/com/telvane/Server";
    static constexpr const char* interfaceName = "com.telvane.Server1";

    // `reload` reads the preference file again, for the Reload method.
    StationBus(Station& server, AppSettings& settings, std::function<void()> reload,
               QObject* parent = nullptr);
    ~StationBus() override;

    // Exports the object on `bus` and takes the name. False when another process has the name
    // already: that one supervises, and nothing is exported here.
    bool claim(const QDBusConnection& bus);
    // The same without waiting for the bus, for a process whose start must not pause: the
    // object is exported at once and withdrawn again when the name turns out to be taken.
    // claimAnswered() tells which it was.
    void claimLater(const QDBusConnection& bus);
    bool claimed() const { return m_claimed; }

    QString statusName() const;
    QString lanURL() const;
    ushort port() const;
    bool folderOnline() const;
    QString failureMessage() const;
    QString keyringWaitName() const;
    bool restartPending() const;
    bool keepingAwake() const;
    bool hasBattery() const;
    QString localURL() const;
    QString portNotice() const;

public slots:
    void Start();
    void Stop();
    void Restart();
    void Reload();
    void ClearPortNotice();
    // Answered later, once the bus has said whose the caller's connection is.
    QString AppToken();

signals:
    void AppTokenChanged();
    // The outcome of claimLater: `supervises` when this process has the name, or when there is
    // no bus on which another could have it; false when another process supervises.
    void claimAnswered(bool supervises);

private:
    QVariantMap values() const;
    void announceChanges();

    Station& m_server;
    AppSettings& m_settings;
    std::function<void()> m_reload;
    QDBusConnection m_bus;
    bool m_claimed = false;
    QVariantMap m_announced;
};

} // namespace telvane
