#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace telvane {

// Facts about a folder and the volume that holds it.
class VolumeLookup
{
public:
    virtual ~VolumeLookup() = default;

    // Whether `path` exists and is a directory. Bounded: a folder on a network mount that no
    // longer answers reads as offline instead of stalling the caller.
    virtual bool isOnlineDirectory(const QString& path) const = 0;

    // The URL from which the network share holding `path` can be mounted again; none for a
    // folder on a local drive or when it cannot be told.
    virtual std::optional<QUrl> remountUrl(const QString& path) const = 0;
};

} // namespace telvane
