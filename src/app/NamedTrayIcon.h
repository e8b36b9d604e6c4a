#pragma once

#include <QIcon>
#include <QString>
#include <functional>

namespace telvane {

// Whether the package's icon `name` is installed where icon themes look for it (the hicolor
// theme's status icons in the XDG data folders).
bool trayIconInstalled(const QString& name);

// An icon that carries the icon theme's `name` and draws its pictures with `draw` only when a
// size is first asked for.
//
// A StatusNotifier host looks the tray icon up by its name in its own icon theme; the toolkit
// only passes the name on. Asking the toolkit's own theme for the icon first (QIcon::fromTheme)
// read the icon themes' index files and caches, some 6 ms of each start before the tray icon
// showed, to learn what the host finds by itself. Hosts that show pixmaps instead get the drawn
// pictures when they ask.
QIcon namedTrayIcon(const QString& name, std::function<QIcon()> draw);

} // namespace telvane
