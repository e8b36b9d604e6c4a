/*
 * Turns changes of the station's status and of the video folder into desktop notifications, and
 * the actions chosen on them into the callbacks given at construction. Failures are judged in a
 * second, queued step; folder changes are judged at once. The flags carry what was already told
 * from one signal to the next.
 */
#include "app/StationNotifier.h"

#include "app/MenuView.h"
#include "app/StationNotices.h"
#include "settings/AppSettings.h"
#include "supervision/Station.h"

namespace telvane {

// The present state is the baseline: a failure that already stands counts as told, and only a
// change from the present folder state is news.
StationNotifier::StationNotifier(AppSettings& settings, Station& server,
                                 DesktopNotifications& notifications, Actions actions,
                                 bool launchedAtLogin, QObject* parent)
    : QObject(parent), m_settings(settings), m_server(server), m_notifications(notifications),
      m_actions(std::move(actions)), m_settled(!launchedAtLogin),
      m_failureTold(server.status().isFailed()), m_folderOnline(settings.folderOnline())
{
    connect(&m_server, &Station::statusChanged, this, &StationNotifier::statusChanged);
    connect(&m_settings, &AppSettings::folderOnlineChanged, this, &StationNotifier::folderChanged);
    connect(&m_notifications, &DesktopNotifications::actionInvoked, this,
            &StationNotifier::actionInvoked);
}

void StationNotifier::statusChanged()
{
    const Station::Status status = m_server.status();
    // Leaving the failed state arms the next notice: failed, running, failed can tell twice,
    // failed twice in a row only once.
    if (!status.isFailed())
        m_failureTold = false;
    if (status.kind() == Station::Status::Kind::running)
        m_settled = true;
    // A crash is reported as failed before its restart is scheduled: look once the manager has
    // finished handling it.
    if (status.isFailed())
        QMetaObject::invokeMethod(this, &StationNotifier::checkGaveUp, Qt::QueuedConnection);
}

void StationNotifier::checkGaveUp()
{
    const Station::Status status = m_server.status();
    // The status is read afresh because it may have changed while the call was queued. Two queued
    // checks for one failure show one notice, as the first sets the flag.
    if (!status.isFailed() || m_server.restartPending() || m_failureTold)
        return;
    m_failureTold = true;
    // The first start of a login launch settles when it is on the air or has given up; its
    // giving up is told, since nobody is looking at the window then.
    m_settled = true;
    m_notifications.show(StationNotices::serverKind, StationNotices::gaveUp(status.message()));
}

void StationNotifier::folderChanged()
{
    const bool online = m_settings.folderOnline();
    if (online == m_folderOnline)
        return;
    m_folderOnline = online;
    const bool onAir = m_server.status().kind() == Station::Status::Kind::running;
    const MenuModel::State state = MenuView::stateOf(m_settings, &m_server);
    // The flag is set only when the offline notice is shown, so a loss that went untold, such as
    // one before the start settled, brings no notice of the return either.
    if (!online && onAir && m_settled && m_settings.hasMediaRoot()) {
        m_offlineShown = true;
        m_notifications.show(StationNotices::folderKind, StationNotices::folderOffline(state));
    } else if (online && m_offlineShown) {
        // Cleared even when the server is off the air, so a later return is not announced for this
        // loss.
        m_offlineShown = false;
        if (onAir)
            m_notifications.show(StationNotices::folderKind, StationNotices::backOnTheAir(state));
    }
}

void StationNotifier::actionInvoked(const QString& kind, const QString& action,
                                    const QString& activationToken)
{
    // The action key alone decides, as it means the same in both kinds.
    Q_UNUSED(kind);
    if (action == StationNotices::defaultAction || action == StationNotices::openAction) {
        if (m_actions.openWindow)
            m_actions.openWindow(activationToken);
    } else if (action == StationNotices::showLogAction) {
        if (m_actions.showLog)
            m_actions.showLog();
    } else if (action == StationNotices::reconnectAction) {
        if (m_actions.reconnect)
            m_actions.reconnect();
    }
}

} // namespace telvane
