/*
 * Builds the title, body and actions of the notifications about the station. The functions keep no
 * state and show nothing themselves: StationNotifier picks the moment and passes the result on.
 * Actions are a flat list in which each key is followed directly by its label, so the two must be
 * added together.
 */
#include "app/StationNotices.h"

#include <QCoreApplication>

namespace telvane::StationNotices {

DesktopNotifications::Notification gaveUp(const QString& message)
{
    return {QCoreApplication::translate("StationNotices", "Telvane Server is off the air"),
            message,
            {defaultAction, QCoreApplication::translate("StationNotices", "Open Telvane"),
             showLogAction, QCoreApplication::translate("StationNotices", "Show Log"), openAction,
             QCoreApplication::translate("StationNotices", "Open Telvane")}};
}

DesktopNotifications::Notification folderOffline(const MenuModel::State& state)
{
    QStringList actions{defaultAction,
                        QCoreApplication::translate("StationNotices", "Open Telvane")};
    // Without a remount URL the list stays at its one default pair.
    if (state.hasRemountURL)
        actions << reconnectAction << QCoreApplication::translate("StationNotices", "Reconnect");
    return {QCoreApplication::translate("StationNotices", "Video folder offline"),
            MenuModel::offlineText(state), actions};
}

DesktopNotifications::Notification backOnTheAir(const MenuModel::State& state)
{
    return {QCoreApplication::translate("StationNotices", "Back on the air"),
            MenuModel::statusText(state),
            {defaultAction, QCoreApplication::translate("StationNotices", "Open Telvane")}};
}

} // namespace telvane::StationNotices
