#pragma once

#include "platform/DesktopNotifications.h"

#include <QObject>
#include <functional>

namespace telvane {

class AppSettings;
class Station;

// Tells the desktop when the station goes off the air and comes back: once per event, never for
// the states a normal start or stop passes through, and at a login launch not before the first
// start has settled (the drive and the network are often still on their way then).
class StationNotifier : public QObject
{
    Q_OBJECT

public:
    // What the notifications' actions do: the same as the menu's items of the same name. The
    // window comes up with the activation token the desktop gave for the action, when it gave
    // one.
    struct Actions
    {
        std::function<void(const QString& activationToken)> openWindow;
        std::function<void()> showLog;
        std::function<void()> reconnect;
    };

    StationNotifier(AppSettings& settings, Station& server, DesktopNotifications& notifications,
                    Actions actions, bool launchedAtLogin, QObject* parent = nullptr);

private:
    void statusChanged();
    void checkGaveUp();
    void folderChanged();
    void actionInvoked(const QString& kind, const QString& action, const QString& activationToken);

    AppSettings& m_settings;
    Station& m_server;
    DesktopNotifications& m_notifications;
    Actions m_actions;
    bool m_settled;
    // The failure already told: one notification per time the server gives up.
    bool m_failureTold = false;
    bool m_folderOnline = false;
    bool m_offlineShown = false;
};

} // namespace telvane
