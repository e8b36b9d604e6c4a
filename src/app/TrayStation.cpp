/*
 * Stands between the views and whichever station is current, so that the views connect once and
 * never reconnect. Switching stations moves the signal relays over and then announces every value
 * as changed. Queries and commands go to the station shown, with neutral answers while there is
 * none. Start, restart and reload first consider whether a followed station has anyone to obey
 * them.
 */
#include "app/TrayStation.h"

#include "station/RemoteStation.h"

namespace telvane {

void TrayStation::supervise(Station& station)
{
    // Set before show, whose signals run the views' slots at once: a slot that asks whether this
    // is following must get the new answer.
    m_remote = nullptr;
    show(&station);
}

void TrayStation::follow(RemoteStation& station)
{
    m_remote = &station;
    show(&station);
}

void TrayStation::show(Station* station)
{
    // Without this the previous station's signals would still reach the views, and showing the
    // same station twice would relay each signal twice.
    for (const QMetaObject::Connection& relay : std::as_const(m_relays))
        disconnect(relay);
    m_relays.clear();
    m_shown = station;
    for (auto signal :
         {&Station::statusChanged, &Station::portNoticeChanged, &Station::keepingAwakeChanged,
          &Station::addressChanged, &Station::powerSourceChanged, &Station::appTokenChanged})
        m_relays << connect(station, signal, this, signal);
    // Everything the views show may differ in the station now shown.
    emit statusChanged();
    emit portNoticeChanged();
    emit keepingAwakeChanged();
    emit addressChanged();
    emit powerSourceChanged();
    emit appTokenChanged();
}

bool TrayStation::unsupervised() const
{
    // Absence counts only once the bus has answered; before that, commands still go to the
    // followed station.
    return m_remote && m_remote->known() && !m_remote->present();
}

Station::Status TrayStation::status() const
{
    // The pointer clears itself when the station is destroyed, so null means either none yet or
    // one that is gone.
    return m_shown ? m_shown->status() : Status::stopped();
}

Station::KeyringWait TrayStation::keyringWait() const
{
    return m_shown ? m_shown->keyringWait() : KeyringWait::none;
}

bool TrayStation::restartPending() const
{
    return m_shown && m_shown->restartPending();
}

std::optional<QString> TrayStation::portNotice() const
{
    return m_shown ? m_shown->portNotice() : std::nullopt;
}

void TrayStation::clearPortNotice()
{
    if (m_shown)
        m_shown->clearPortNotice();
}

bool TrayStation::keepingAwake() const
{
    return m_shown && m_shown->keepingAwake();
}

bool TrayStation::hasBattery() const
{
    return m_shown && m_shown->hasBattery();
}

QUrl TrayStation::localURL() const
{
    return m_shown ? m_shown->localURL() : QUrl();
}

QString TrayStation::lanURL() const
{
    return m_shown ? m_shown->lanURL() : QString();
}

QByteArray TrayStation::appToken() const
{
    return m_shown ? m_shown->appToken() : QByteArray();
}

void TrayStation::start()
{
    if (unsupervised() && m_startUnsupervised) {
        m_startUnsupervised();
        return;
    }
    if (m_shown)
        m_shown->start();
}

void TrayStation::stop()
{
    if (m_shown)
        m_shown->stop();
}

void TrayStation::restart()
{
    // A restart with nobody to restart is a start: as where nothing ran here.
    if (unsupervised()) {
        // Goes through start rather than the callback itself, so that a missing callback still
        // falls back to the station shown.
        start();
        return;
    }
    if (m_shown)
        m_shown->restart();
}

void TrayStation::reload()
{
    // Without a supervisor there is nobody to tell: whoever supervises next reads the file.
    if (m_shown && !unsupervised())
        m_shown->reload();
}

} // namespace telvane
