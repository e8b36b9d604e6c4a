#pragma once

#include "platform/MountTable.h"

#include <QStringList>
#include <QUrl>
#include <optional>

namespace telvane {

struct RemountCommand
{
    QString program;
    QStringList arguments;

    bool operator==(const RemountCommand&) const = default;
};

// How to ask for the share behind a remount URL to be mounted again: "mount MOUNTPOINT" for a
// kernel share that fstab lets users mount (the folder comes back at its old place), else
// "gio mount URL" when gio is installed (it mounts without opening a window). None: hand the URL
// to the desktop. An empty program path means that program is not installed.
std::optional<RemountCommand> remountCommand(const QUrl& url, const QList<FstabEntry>& fstab,
                                             const QString& mountProgram,
                                             const QString& gioProgram);

} // namespace telvane
