#pragma once

#include "supervision/Station.h"

#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <functional>

namespace telvane {

class RemoteStation;

// The station as the tray's menu, icon, notifications and screens see it, for the whole run:
// the server this process supervises, or the one it follows on the session bus, which may
// change while the views stay. Until the bus has said which, nothing runs here: it is stopped.
// The windows process shows its windows the station it follows in the same way.
class TrayStation : public Station
{
    Q_OBJECT

public:
    using Station::Station;

    // From now on the views see `station`, supervised here; it must outlive this or be shown
    // no more before it goes.
    void supervise(Station& station);
    // From now on the views see the station of another process.
    void follow(RemoteStation& station);
    bool following() const { return m_remote != nullptr; }
    // What Start does while the followed station has no supervisor: this process takes the
    // station over, as at a start without a service.
    void setStartUnsupervised(std::function<void()> start)
    {
        m_startUnsupervised = std::move(start);
    }

    Status status() const override;
    KeyringWait keyringWait() const override;
    bool restartPending() const override;
    std::optional<QString> portNotice() const override;
    void clearPortNotice() override;
    bool keepingAwake() const override;
    bool hasBattery() const override;
    QUrl localURL() const override;
    QString lanURL() const override;
    QByteArray appToken() const override;

    void start() override;
    void stop() override;
    void restart() override;
    void reload() override;

private:
    void show(Station* station);
    // Whether the followed station has nobody to do what it is asked.
    bool unsupervised() const;

    QPointer<Station> m_shown;
    RemoteStation* m_remote = nullptr;
    QList<QMetaObject::Connection> m_relays;
    std::function<void()> m_startUnsupervised;
};

} // namespace telvane
