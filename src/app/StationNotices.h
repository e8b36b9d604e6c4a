#pragma once

#include "app/MenuModel.h"
#include "platform/DesktopNotifications.h"

#include <QString>

namespace telvane {

// The texts and actions of the notifications that tell the desktop the station needs the user.
namespace StationNotices {

// The kinds: a notification replaces the previous one of its kind.
inline const QString serverKind = QStringLiteral("server");
inline const QString folderKind = QStringLiteral("folder");

// Action keys; "default" is the click on the notification itself.
inline const QString defaultAction = QStringLiteral("default");
inline const QString showLogAction = QStringLiteral("show-log");
inline const QString openAction = QStringLiteral("open");
inline const QString reconnectAction = QStringLiteral("reconnect");

// The server gave up: `message` is its failure text.
DesktopNotifications::Notification gaveUp(const QString& message);
// The video folder went offline while the server was on the air.
DesktopNotifications::Notification folderOffline(const MenuModel::State& state);
// The video folder is back and the station with it.
DesktopNotifications::Notification backOnTheAir(const MenuModel::State& state);

} // namespace StationNotices

} // namespace telvane
