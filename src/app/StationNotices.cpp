/*
 * Builds each notification as a plain value of title, body and actions, and shows nothing itself.
 * Actions are one flat list in which a key is followed by its label.
 */
#include "app/StationNotices.h"

namespace telvane::StationNotices {

DesktopNotifications::Notification gaveUp(const QString& message)
{
    return {QStringLiteral("Telvane Server is off the air"),
            message,
            {defaultAction, QStringLiteral("Open Telvane"), showLogAction,
             QStringLiteral("Show Log"), openAction, QStringLiteral("Open Telvane")}};
}

DesktopNotifications::Notification folderOffline(const MenuModel::State& state)
{
    QStringList actions{defaultAction, QStringLiteral("Open Telvane")};
    // Key and label are appended together, or later pairs would shift: two entries without a
    // remount URL, four with one.
    if (state.hasRemountURL)
        actions << reconnectAction << QStringLiteral("Reconnect");
    return {QStringLiteral("Video folder offline"), MenuModel::offlineText(state), actions};
}

DesktopNotifications::Notification backOnTheAir(const MenuModel::State& state)
{
    return {QStringLiteral("Back on the air"),
            MenuModel::statusText(state),
            {defaultAction, QStringLiteral("Open Telvane")}};
}

} // namespace telvane::StationNotices
