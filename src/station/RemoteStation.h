#pragma once

#include "supervision/Station.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>
#include <deque>
#include <functional>

namespace telvane {

class AppSettings;

// A station supervised by another process of the user (the service, or the tray application),
// followed over the session bus: its properties are read once without waiting and then taken
// from PropertiesChanged, and the controls are sent as calls that nothing waits for. While no
// process owns the name the station reads as stopped; when one comes (again), it is read anew.
// Nothing here ever asks for the name, so a supervisor that restarts finds it free.
class RemoteStation : public Station
{
    Q_OBJECT

public:
    // `settings`: the model whose secrets a reload waits for, so that the supervisor reads what
    // was saved here rather than what its store held a moment before; may be null.
    explicit RemoteStation(const QDBusConnection& bus, AppSettings* settings = nullptr,
                           QObject* parent = nullptr);
    ~RemoteStation() override;

    // Whether a process owns the station's name, as far as the bus has said.
    bool present() const { return !m_owner.isEmpty(); }
    // Whether the bus has answered about the name and the owner's values at least once.
    bool known() const { return m_known; }

    Status status() const override;
    KeyringWait keyringWait() const override;
    bool restartPending() const override;
    std::optional<QString> portNotice() const override;
    void clearPortNotice() override;
    bool keepingAwake() const override;
    bool hasBattery() const override;
    QUrl localURL() const override;
    QString lanURL() const override;
    QByteArray appToken() const override { return m_appToken; }

    void start() override;
    void stop() override;
    void restart() override;
    void reload() override;

signals:
    // A supervisor came onto the bus or left it.
    void presenceChanged();
    // The first answer about the name and the values is in (see known()).
    void knownChanged();

private slots:
    void ownerChanged(const QDBusMessage& message);
    void propertiesChanged(const QDBusMessage& message);
    void tokenChanged(const QDBusMessage& message);

private:
    struct Call
    {
        QString method;
        // A reload waits for the secrets saved before it; what follows it waits with it.
        bool ready = true;
    };

    // Sends `request` and hands its answer to `answered`, unless the owner changed meanwhile.
    void askForThisOwner(const QDBusMessage& request,
                         std::function<void(const QDBusMessage&)> answered);
    void askOwner();
    void takeOwner(const QString& owner);
    void readAll();
    void readToken();
    void take(const QVariantMap& values, bool all);
    void send(const QString& method);
    void queue(Call call);
    void flush();

    QDBusConnection m_bus;
    AppSettings* m_settings;
    // The unique name of the process that owns the station's name; empty when none does.
    QString m_owner;
    bool m_known = false;
    QVariantMap m_values;
    QByteArray m_appToken;
    // Each read is for one owner: an answer that comes after the owner changed is dropped.
    quint64 m_readGeneration = 0;
    int m_readAttempts = 0;
    std::deque<Call> m_calls;
};

} // namespace telvane
